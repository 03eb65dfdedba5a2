/*
 * Checks that a default UserAction has type 0 and empty texts, and that a copy can be changed
 * without touching its source.
 */
#include "manager/UserAction.h"

#include <gtest/gtest.h>

TEST(UserAction, defaultHasNoTypeAndEmptyTexts)
{
    const Zida::UserAction action;
    EXPECT_EQ(action.type, 0);
    EXPECT_TRUE(action.message.empty());
    EXPECT_TRUE(action.url.empty());
}

TEST(UserAction, keepsTheGivenValuesAndCopiesAreIndependent)
{
    const Zida::UserAction action(Zida::UserAction::SoftwareUpdateRequired, "Update", "https://example.test/get");
    Zida::UserAction copy = action;
    copy.message = "changed";
    EXPECT_EQ(action.type, Zida::UserAction::SoftwareUpdateRequired);
    EXPECT_EQ(action.message, "Update");
    EXPECT_EQ(action.url, "https://example.test/get");
    // Pins the number behind SoftwareUpdateRequired, so renumbering the enumeration fails here.
    EXPECT_EQ(copy.type, 5);
}
