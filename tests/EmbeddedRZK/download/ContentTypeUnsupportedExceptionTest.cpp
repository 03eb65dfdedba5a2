/*
 * Checks that the exception shows a fixed name, with the optional message only in displayText, and
 * that a copy handled through Poco's base class is still caught as its own class.
 */
#include "item/ContentTypeUnsupportedException.h"

#include <gtest/gtest.h>

#include <memory>

TEST(ContentTypeUnsupportedException, NamesItselfAndKeepsItsClassWhenCopiedOrRethrown)
{
    const Zida::ContentTypeUnsupportedException error("Invalid content type");
    EXPECT_STREQ(error.name(), "Unsupported Content");
    EXPECT_STREQ(error.what(), "Unsupported Content");
    EXPECT_EQ(error.displayText(), "Unsupported Content: Invalid content type");
    EXPECT_EQ(error.code(), 0);
    EXPECT_EQ(Zida::ContentTypeUnsupportedException().displayText(), "Unsupported Content");

    // clone hands over a new object, so the unique_ptr must free it.
    std::unique_ptr<Poco::Exception> copy(error.clone());
    EXPECT_NE(dynamic_cast<Zida::ContentTypeUnsupportedException*>(copy.get()), nullptr);
    EXPECT_THROW(copy->rethrow(), Zida::ContentTypeUnsupportedException);
}
