#include "Platform/WebBrowser.h"

#include "support/FakeBrowser.h"

#include <Poco/Environment.h>

#include <gtest/gtest.h>

namespace {

using Platform::WebBrowser;

TEST(WebBrowserTest, OnlyWebAddressesAreOpened)
{
    struct Case {
        const char* address;
        bool web;
    };
    const Case cases[] = {
        {"https://shop.example/start?app=1&x=2", true},
        {"http://127.0.0.1:8080/news/1", true},
        {"HTTPS://SHOP.EXAMPLE/", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"vorncontent:play/1", false},
        {"ftp://files.example/a", false},
        {"https://", false},
        {"/usr/bin/xterm", false},
        {"-e http://x.example", false},
        {"", false},
    };
    VornTest::FakeBrowser browser;
    size_t opened = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(c.web, WebBrowser::isWebAddress(c.address));
        EXPECT_EQ(c.web, WebBrowser::open(c.address));
        opened += c.web ? 1 : 0;
    }
    // Only the web addresses reached the opener.
    EXPECT_EQ(opened, browser.calls(opened).size());
}

TEST(WebBrowserTest, TheAddressIsOneArgumentAsItCame)
{
    VornTest::FakeBrowser browser;
    // Characters a shell would act on stay the address's own.
    const std::string address = "https://shop.example/a;b?q=$(touch x)&r=`id`#'\"";
    ASSERT_TRUE(WebBrowser::open(address));
    const auto calls = browser.calls(1);
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(std::vector<std::string>{address}, calls[0]);
}

TEST(WebBrowserTest, WithoutAnOpenerNothingIsClaimed)
{
    VornTest::FakeBrowser browser;
    const std::string path = Poco::Environment::get("PATH");
    Poco::Environment::set("PATH", "/nonexistent");
    EXPECT_FALSE(WebBrowser::open("https://shop.example/"));
    Poco::Environment::set("PATH", path);
}

} // namespace
