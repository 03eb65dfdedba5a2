// The details of the item played show its description again once the
// player stops: a film watched to its end, whose library view was hidden
// for longer than a glance, and stopped with the Stop button.

#include "Journey.h"

#include "support/Polling.h"

#include <gtest/gtest.h>

#include <Poco/String.h>

#include <string>

namespace {

using namespace VornJourney;

const std::string film = "Round Pattern";

// In the main window's client area: the description's text below its
// label in the details, the right end of the time slider (filled blue once
// the film has reached its end), and the Stop button.
constexpr ClientRect descriptionText{620, 380, 360, 30};
constexpr ClientRect sliderEnd{846, 611, 5, 3};
constexpr int stopButtonX = 514;
constexpr int stopButtonY = 642;

bool isDarkText(const Rgb& colour)
{
    return colour.red < 100 && colour.green < 100 && colour.blue < 100;
}

bool isSliderFill(const Rgb& colour)
{
    return colour.blue > 150 && colour.red < 120;
}

TEST(DescriptionAfterStop, TheFilmWatchedToItsEndAndStoppedLeavesItsDescriptionShown)
{
    Journey journey;
    ASSERT_TRUE(JourneyService::sampleLibraryMade());
    ASSERT_EQ("", journey.service.signIn(journey.profile));
    const WindowId window = journey.startToLibrary();
    ASSERT_NE(0u, window);
    ASSERT_TRUE(journey.selectOnlyMatch(window, film)) << journey.keepScreen("no-match");
    const auto described = [&] { return journey.display.shareOfPixels(window, descriptionText, isDarkText) > 0.01; };
    ASSERT_TRUE(VornTest::waitUntil(described)) << "no description before playing; see "
                                                << journey.keepScreen("no-description");

    const auto atTheEnd = [&] { return journey.display.shareOfPixels(window, sliderEnd, isSliderFill) > 0.5; };
    const auto stop = [&] {
        journey.input.clickIn(window, stopButtonX, stopButtonY);
        return VornTest::waitUntil([&] { return !Poco::startsWith(journey.display.title(window), film); });
    };
    // Watched once to its end, which loads the film from the cloud: the
    // details change with it (its size shows) as it stops.
    journey.input.press("ctrl+p");
    ASSERT_NE(0u, journey.waitForItemPlaying(film)) << journey.keepScreen("not-playing") << "\n"
                                                    << journey.program->log();
    ASSERT_TRUE(VornTest::waitUntil(atTheEnd, 120)) << "the film did not reach its end; see "
                                                    << journey.keepScreen("no-end");
    ASSERT_TRUE(stop()) << "the film did not stop; see " << journey.keepScreen("not-stopped");
    ASSERT_TRUE(VornTest::waitUntil(described, 30)) << journey.keepScreen("no-description-after-loading");

    // Watched again, twice over (Play > Previous at its end): the short
    // film keeps the library hidden as long as the first minute of a long
    // one, and nothing of the item changes meanwhile.
    journey.input.press("ctrl+p");
    ASSERT_NE(0u, journey.waitForItemPlaying(film)) << journey.keepScreen("not-playing-again");
    for (const char* round : {"first", "second"}) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(VornTest::waitUntil([&] { return !atTheEnd(); })) << journey.keepScreen("not-at-the-start");
        ASSERT_TRUE(VornTest::waitUntil(atTheEnd, 120)) << "the film did not reach its end; see "
                                                        << journey.keepScreen("no-end-again");
        if (round == std::string("first"))
            journey.input.press("ctrl+b");
    }
    ASSERT_TRUE(stop()) << "the film did not stop; see " << journey.keepScreen("not-stopped-again");

    EXPECT_TRUE(VornTest::waitUntil(described, 30))
        << "the details show the label without the description; see " << journey.keepScreen("blank-description");
    ASSERT_TRUE(journey.quitThroughAccountMenu(window)) << journey.keepScreen("no-quit");
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
}

} // namespace
