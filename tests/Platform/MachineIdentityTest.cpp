/*
 * Checks that a machine id of 32 hexadecimal digits becomes an upper-case text in UUID form,
 * whatever the case of its letters, and that other texts give an empty string.
 */
#include "Platform/MachineIdentity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

TEST(MachineIdentity, DerivesAStableUuidThatHidesTheMachineId)
{
    const std::string machineId = "0123456789abcdef0123456789abcdef";
    const std::string identifier = Platform::machineIdentifierFrom(machineId);
    EXPECT_TRUE(std::regex_match(identifier, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")))
        << identifier;
    EXPECT_EQ(Platform::machineIdentifierFrom("0123456789ABCDEF0123456789ABCDEF"), identifier);
    EXPECT_NE(Platform::machineIdentifierFrom("1123456789abcdef0123456789abcdef"), identifier);
    // Without its dashes the identifier is 32 digits again, so this comparison catches an
    // identifier that is merely the id regrouped.
    std::string hex = identifier;
    hex.erase(std::remove(hex.begin(), hex.end(), '-'), hex.end());
    EXPECT_NE(hex, "0123456789ABCDEF0123456789ABCDEF");
}

class NotAMachineId : public ::testing::TestWithParam<std::string> {};

TEST_P(NotAMachineId, GivesNoIdentifier)
{
    EXPECT_EQ(Platform::machineIdentifierFrom(GetParam()), "");
}

// In turn: no text, 16 digits, 32 characters ending in a non-hexadecimal g, and 33 digits.
INSTANTIATE_TEST_SUITE_P(Texts, NotAMachineId,
    ::testing::Values("", "0123456789abcdef", "0123456789abcdef0123456789abcdeg",
        "0123456789abcdef0123456789abcdef0"));
