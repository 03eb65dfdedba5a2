#include "manager/LicenseVersion.h"

#include <Poco/Exception.h>

#include <gtest/gtest.h>

#include <array>

using Zida::LicenseVersion;

namespace {

struct ParseCase {
    const char* text;
    std::array<Poco::UInt16, 4> parts;
};

std::array<Poco::UInt16, 4> parsed(const std::string& text)
{
    LicenseVersion::Parts parts;
    EXPECT_TRUE(LicenseVersion::tryParse(text, parts)) << text;
    return {parts[0], parts[1], parts[2], parts[3]};
}

} // namespace

TEST(LicenseVersion, ReadsVersionTexts)
{
    // Missing parts become 0, and blanks, commas and a leading sign are accepted. Numbers outside
    // the range wrap to 16 bits instead of being refused: 70000 - 65536 = 4464, and -1 becomes
    // 65535.
    const ParseCase cases[] = {
        {"11.8.0.11800", {11, 8, 0, 11800}},
        {"1.2", {1, 2, 0, 0}},
        {" 1 . 2 . 3 ", {1, 2, 3, 0}},
        {"1,000.5", {1000, 5, 0, 0}},
        {"+3.4", {3, 4, 0, 0}},
        {"70000", {4464, 0, 0, 0}},
        {"-1", {65535, 0, 0, 0}},
        {"65535.65535.65535.65535", {65535, 65535, 65535, 65535}},
    };
    for (const ParseCase& c : cases) {
        EXPECT_EQ(parsed(c.text), c.parts) << c.text;
    }
}

TEST(LicenseVersion, RefusesWhatIsNoVersion)
{
    // An empty or blank part is refused wherever it stands, as are a fifth part and a minus inside
    // a number.
    for (const char* text : {"", "1..2", "1.2.", ".1", "1.a", "a", "1.2.3.4.5", "1. .2", "1-2"}) {
        EXPECT_FALSE(LicenseVersion::isVersion(text)) << '"' << text << '"';
        LicenseVersion::Parts parts;
        EXPECT_THROW(LicenseVersion::parse(text, parts), Poco::ApplicationException) << text;
        // The constructor is tried apart from parse, and caught by hand because the message and
        // code are checked as well as the type.
        try {
            LicenseVersion version{std::string(text)};
            ADD_FAILURE() << "accepted " << text;
        } catch (const Poco::ApplicationException& e) {
            EXPECT_EQ(e.message(), "Invalid version string");
            EXPECT_EQ(e.code(), 0);
        }
    }
}

TEST(LicenseVersion, WritesAllFourParts)
{
    EXPECT_EQ(LicenseVersion("11.8.0.11800").toString(), "11.8.0.11800");
    EXPECT_EQ(LicenseVersion("1.2").toString(), "1.2.0.0");
    const LicenseVersion::Parts raw = {7, 0, 65535, 3};
    const LicenseVersion version(raw);
    EXPECT_EQ(version.toString(), "7.0.65535.3");
    LicenseVersion::Parts copy = {0, 0, 0, 0};
    version.toBinary(copy);
    // Parts is a plain array, and comparing two of those would compare addresses; the vectors
    // compare the four values.
    EXPECT_EQ(std::vector<Poco::UInt16>(copy, copy + 4), std::vector<Poco::UInt16>(raw, raw + 4));
}

TEST(LicenseVersion, ComparesPartsAsNumbers)
{
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    const Case cases[] = {
        {"1.10", "1.9.9.9", 1},
        {"2", "10", -1},
        {"1.2", "1.2.0.0", 0},
        {"1.2.3.4", "1.2.3.5", -1},
        {"1.2.4", "1.2.3.65535", 1},
        {"65535", "1", 1},
    };
    for (const Case& c : cases) {
        LicenseVersion::Parts a;
        LicenseVersion::Parts b;
        LicenseVersion::parse(c.a, a);
        LicenseVersion::parse(c.b, b);
        EXPECT_EQ(LicenseVersion::compareVersions(a, b), c.expected) << c.a << " vs " << c.b;
        // Swapping the arguments has to flip the sign, which catches a comparison that looks at
        // one direction only.
        EXPECT_EQ(LicenseVersion::compareVersions(b, a), -c.expected) << c.b << " vs " << c.a;
    }
}
