// What the error prompt tells of an exception that escaped into the toolkit.

#include "Shell/VornMoviesApp.h"

#include <Poco/Exception.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(FatalErrorTest, FrameworkExceptionShowsItsDisplayTextLiterally)
{
    try {
        // The "%s" must come out unchanged, which fails if the text is used as a format string.
        throw Poco::FileNotFoundException("/tmp/100%s/file");
    } catch (...) {
        // Called inside the handler, because the exception is current only there.
        EXPECT_EQ("File not found: /tmp/100%s/file", VornMoviesApp::DescribeCurrentException());
    }
}

TEST(FatalErrorTest, StandardExceptionShowsItsTypeAndMessage)
{
    try {
        throw std::out_of_range("index 7");
    } catch (...) {
        // The type is the mangled name of the Itanium C++ ABI, in which 12 is the length of
        // "out_of_range".
        EXPECT_EQ("std::exception of type \"St12out_of_range\", what() = \"index 7\"",
                  VornMoviesApp::DescribeCurrentException());
    }
}

TEST(FatalErrorTest, AnythingElseIsUnknown)
{
    try {
        throw 42;
    } catch (...) {
        EXPECT_EQ("unknown exception", VornMoviesApp::DescribeCurrentException());
    }
}

} // namespace
