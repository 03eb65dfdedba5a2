// A web page the program opens on a desktop where no program takes it:
// the program says so and gives the page's address.

#include "Journey.h"

#include "support/FakeBrowser.h"
#include "support/Polling.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace VornJourney;

// The recommendation's picture in the panel below the item list, in the
// main window's client area at its default size.
const ClientRect recommendation{390, 540, 26, 26};

bool isRecommendationBlue(const Rgb& colour)
{
    return colour.blue > 120 && colour.blue > colour.red + 60;
}

TEST(WebPage, WithoutAWebBrowserALinkSaysThePageCouldNotBeOpenedAndGivesItsAddress)
{
    // The desktop's opener finds no program for web pages, as xdg-open on a
    // system without a browser.
    VornTest::FakeBrowser opener(VornTest::FakeBrowser::Desktop::HasNoBrowser);
    Journey journey;
    ASSERT_TRUE(JourneyService::sampleLibraryMade());
    ASSERT_EQ("", journey.service.signIn(journey.profile));
    const WindowId window = journey.startToLibrary();
    ASSERT_NE(0u, window);

    struct Case {
        const char* link;
        std::function<void()> follow;
    };
    const Case cases[] = {
        {"Help (F1)",
         [&] {
             ASSERT_TRUE(journey.input.focus(window));
             journey.input.press("F1");
         }},
        {"a recommendation",
         [&] {
             ASSERT_TRUE(VornTest::waitUntil([&] {
                 return journey.display.shareOfPixels(window, recommendation, isRecommendationBlue) > 0.3;
             })) << journey.keepScreen("no-recommendation");
             journey.input.clickIn(window, recommendation.x + recommendation.width / 2,
                                   recommendation.y + recommendation.height / 2);
         }},
    };
    size_t opened = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        c.follow();
        const auto calls = opener.calls(++opened);
        ASSERT_EQ(opened, calls.size()) << journey.keepScreen("not-opened") << "\n" << journey.program->log();
        ASSERT_EQ(1u, calls.back().size());
        const std::string address = calls.back()[0];

        const WindowId message = journey.waitForOtherWindow();
        ASSERT_NE(0u, message) << journey.keepScreen("nothing-said") << "\n" << journey.program->log();
        EXPECT_EQ("Vorn Player Error", journey.display.title(message));
        // The message's text, copied as a person copies it: from its OK
        // button back to the text, all of it.
        ASSERT_TRUE(journey.input.focus(message)) << journey.keepScreen("no-focus");
        journey.input.press("shift+Tab");
        std::string said;
        const auto copied = [&] {
            said = journey.display.copiedText([&] {
                journey.input.press("ctrl+a");
                journey.input.press("ctrl+c");
            });
            return said.find(address) != std::string::npos;
        };
        EXPECT_TRUE(VornTest::waitUntil(copied, 30)) << said << "\n" << journey.keepScreen("not-copied");
        EXPECT_NE(std::string::npos, said.find("could not be opened")) << said;

        ASSERT_TRUE(journey.dismiss(message)) << journey.keepScreen("stayed");
        ASSERT_TRUE(VornTest::waitUntil([&] { return journey.display.activeWindow() == window; }))
            << journey.keepScreen("main-inactive");
    }

    ASSERT_TRUE(journey.quitThroughWindowManager(window)) << journey.keepScreen("no-quit") << "\n" << journey.program->log();
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
}

} // namespace
