/*
 * Checks which addresses are handed to the desktop's opener and how they reach it. A fake browser
 * records the argument list of each opener call, and the tests compare these records with what
 * they passed to open. The result of open tells whether an opener was started; a failure to find a
 * program for the page comes later, through a callback.
 */
#include "Platform/WebBrowser.h"

#include "support/FakeBrowser.h"
#include "support/Polling.h"

#include <Poco/Environment.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace {

using Platform::WebBrowser;

TEST(WebBrowserTest, OnlyWebAddressesAreOpened)
{
    struct Case {
        const char* address;
        const char* opened; // the opener's argument; empty: refused
    };
    // The scheme comes out in lower case while the host keeps its letters. Refused are other
    // schemes, addresses without a host, those with blanks or control characters, and texts with a
    // leading dash, which an opener could take for an option.
    const Case cases[] = {
        {"https://shop.example/start?app=1&x=2", "https://shop.example/start?app=1&x=2"},
        {"http://127.0.0.1:8080/news/1", "http://127.0.0.1:8080/news/1"},
        {"http://example.com/a?b=c#d", "http://example.com/a?b=c#d"},
        {"HTTPS://SHOP.EXAMPLE/", "https://SHOP.EXAMPLE/"},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"mailto:someone@example.com", ""},
        {"about:blank", ""},
        {"vorncontent:play/1", ""},
        {"ftp://files.example/a", ""},
        {"https://", ""},
        {"http:///no-host", ""},
        {"http://example.com/a b", ""},
        {"http://example.com/\n--help", ""},
        {"http://example.com/\t", ""},
        {"http://example.com/\x7f", ""},
        {"/usr/bin/xterm", ""},
        {"-e http://x.example", ""},
        {"-http://example.com", ""},
        {"", ""},
    };
    VornTest::FakeBrowser browser;
    std::vector<std::vector<std::string>> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const bool web = *c.opened != '\0';
        // The check and the opening must agree on every address.
        EXPECT_EQ(web, WebBrowser::isWebAddress(c.address));
        EXPECT_EQ(web, WebBrowser::open(c.address));
        if (web)
            expected.push_back({c.opened});
    }
    // Only the web addresses reached the opener, each as one argument. The
    // openers run side by side, so their calls may arrive in any order.
    auto calls = browser.calls(expected.size());
    std::sort(calls.begin(), calls.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, calls);
}

TEST(WebBrowserTest, TheAddressIsOneArgumentAsItCame)
{
    VornTest::FakeBrowser browser;
    // Characters a shell would act on stay the address's own.
    const std::string address = "https://shop.example/a;b?q=$(id)&r=`id`&s=|tee*#'\"";
    ASSERT_TRUE(WebBrowser::open(address));
    const auto calls = browser.calls(1);
    // Stops here if the count is wrong, since calls[0] would not exist.
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(std::vector<std::string>{address}, calls[0]);
}

TEST(WebBrowserTest, AnOpenerThatFindsNoProgramForThePageIsTold)
{
    VornTest::FakeBrowser browser(VornTest::FakeBrowser::Desktop::HasNoBrowser);
    // Told on the opener's thread, which may outlive a failed case.
    auto failures = std::make_shared<std::atomic<int>>(0);
    // The opener itself starts, so open succeeds although no page is shown. The callback holds its
    // own share of the counter, which keeps it alive after the test returns.
    ASSERT_TRUE(WebBrowser::open("https://shop.example/help", [failures] { ++*failures; }));
    EXPECT_EQ(1u, browser.calls(1).size());
    EXPECT_TRUE(VornTest::waitUntil([&] { return *failures == 1; }, 30));
}

TEST(WebBrowserTest, WithoutAnOpenerNothingIsClaimed)
{
    VornTest::FakeBrowser browser;
    const std::string path = Poco::Environment::get("PATH");
    // The opener is looked up through PATH, so a folder that does not exist hides it.
    Poco::Environment::set("PATH", "/nonexistent");
    // A failed EXPECT lets the test go on, so PATH is put back for the tests that follow.
    EXPECT_FALSE(WebBrowser::open("https://shop.example/"));
    Poco::Environment::set("PATH", path);
}

} // namespace
