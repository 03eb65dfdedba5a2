// The main window's and the dialogs' way to the browser reports what it does
// not open.

#include "Components/WebLink.h"

#include "LogCapture.h"
#include "support/FakeBrowser.h"

#include <Poco/Environment.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Looks for a part of any logged error, so that the tests do not depend on the full wording.
bool said(const VornTest::LogCapture& log, const std::string& part)
{
    for (const std::string& error : log.errors()) {
        if (error.find(part) != std::string::npos)
            return true;
    }
    return false;
}

TEST(WebLinkTest, ARefusedAddressOrABrowserThatCannotStartIsReported)
{
    VornTest::FakeBrowser browser;
    {
        VornTest::LogCapture log;
        EXPECT_FALSE(WebLink::Open("file:///etc/passwd"));
        EXPECT_EQ(1u, log.errors().size());
        EXPECT_TRUE(said(log, "file:///etc/passwd"));
    }
    // With PATH pointing to a folder that does not exist, no browser program can be found. The old
    // value is kept for the last step.
    const std::string path = Poco::Environment::get("PATH");
    Poco::Environment::set("PATH", "/nonexistent");
    {
        // A log of its own, so the count of one error covers this attempt only.
        VornTest::LogCapture log;
        EXPECT_FALSE(WebLink::Open("https://shop.example/"));
        EXPECT_EQ(1u, log.errors().size());
        EXPECT_TRUE(said(log, "could not be started"));
    }
    Poco::Environment::set("PATH", path);
    // Neither failed attempt may have reached the browser, so the call expected below is the first
    // one.
    EXPECT_TRUE(browser.calls().empty());
    EXPECT_TRUE(WebLink::Open("https://shop.example/"));
    EXPECT_EQ((std::vector<std::vector<std::string>>{{"https://shop.example/"}}), browser.calls(1));
}

} // namespace
