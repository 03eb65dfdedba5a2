// The sample library's disc played from the cloud as a person plays it,
// sounding through a sound server as on a desktop: its menu, when the disc
// starts and when the Menu button is clicked during title 2, plays on with
// its last picture held after its few seconds of pictures and sound, shows
// the Pause symbol, and moves its highlight on the arrow keys.

#include "Journey.h"

#include "support/Polling.h"
#include "support/SoundServer.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>


namespace {

using namespace VornJourney;

// Client-area places at the default window size: the middle of the menu's
// two buttons in the video area, the gap between the Pause symbol's bars
// (filled by the Play symbol's triangle), and the Menu button of the bar.
constexpr ClientRect firstButton{300, 190, 60, 30};
constexpr ClientRect secondButton{300, 400, 60, 30};
constexpr ClientRect pauseGap{477, 636, 4, 12};
constexpr int menuButtonX = 584;
constexpr int menuButtonY = 641;
// The menu's pictures and sound end within four seconds of its first
// picture; it must still play well after that.
constexpr int heldSeconds = 8;

bool isLit(const Rgb& colour)
{
    return colour.red > 200 && colour.green < 60 && colour.blue < 60;
}

bool isDark(const Rgb& colour)
{
    return colour.red < 120 && colour.green < 120 && colour.blue < 120;
}

// 1 or 2 for the button that shows the highlight alone, else 0.
int litButton(const Journey& journey, WindowId window)
{
    const bool first = journey.display.shareOfPixels(window, firstButton, isLit) > 0.9;
    const bool second = journey.display.shareOfPixels(window, secondButton, isLit) > 0.9;
    return first == second ? 0 : first ? 1 : 2;
}

bool showsPlaySymbol(const Journey& journey, WindowId window)
{
    return journey.display.shareOfPixels(window, pauseGap, isDark) > 0.5;
}

bool showsPauseSymbol(const Journey& journey, WindowId window)
{
    return journey.display.shareOfPixels(window, pauseGap, isDark) < 0.05;
}

struct MenuCase {
    const char* name;
    // Title 2 chosen in the menu, then the Menu button clicked while it
    // plays; else the menu the disc starts with.
    bool fromTitle2;
};

std::ostream& operator<<(std::ostream& out, const MenuCase& test)
{
    return out << test.name;
}

const MenuCase menuCases[] = {
    {"WhenTheDiscStarts", false},
    {"MenuButtonDuringTitle2", true},
};

class DiscMenu : public testing::TestWithParam<MenuCase> {};

TEST_P(DiscMenu, PlaysOnAndTakesTheArrowsAfterItsStreamsEnd)
{
    VornTest::SoundServer sound;
    if (!sound.running())
        GTEST_SKIP() << "PulseAudio is not installed";
    Journey journey;
    ASSERT_TRUE(JourneyService::sampleLibraryMade());
    ASSERT_EQ("", journey.service.signIn(journey.profile));
    const WindowId window = journey.startToLibrary();
    ASSERT_NE(0u, window);
    ASSERT_TRUE(journey.selectOnlyMatch(window, "Menu Disc"))
        << "the search did not come to the one item; see " << journey.keepScreen("no-match");
    journey.input.press("ctrl+p");
    ASSERT_NE(0u, journey.waitForItemPlaying("Menu Disc"))
        << "the disc did not start; see " << journey.keepScreen("not-playing") << "\n" << journey.program->log();
    ASSERT_TRUE(VornTest::waitUntil(
        [&] { return litButton(journey, window) == 1 && showsPauseSymbol(journey, window); }, 90))
        << "no playing menu with its first button lit; see " << journey.keepScreen("no-menu");

    if (GetParam().fromTitle2) {
        journey.input.press("Down");
        ASSERT_TRUE(VornTest::waitUntil([&] { return litButton(journey, window) == 2; }, 20))
            << journey.keepScreen("no-second-button");
        journey.input.press("Return");
        ASSERT_TRUE(VornTest::waitUntil(
            [&] { return litButton(journey, window) == 0 && showsPauseSymbol(journey, window); }, 30))
            << "title 2 did not play; see " << journey.keepScreen("no-title");
        journey.input.clickIn(window, menuButtonX, menuButtonY);
        ASSERT_TRUE(VornTest::waitUntil(
            [&] { return litButton(journey, window) != 0 && showsPauseSymbol(journey, window); }, 30))
            << "the Menu button brought no playing menu; see " << journey.keepScreen("no-menu-again");
    }

    EXPECT_FALSE(VornTest::waitUntil([&] { return showsPlaySymbol(journey, window); }, heldSeconds))
        << "the menu stopped playing; see " << journey.keepScreen("menu-paused") << "\n" << journey.program->log();
    const int lit = litButton(journey, window);
    ASSERT_NE(0, lit) << journey.keepScreen("menu-gone");
    journey.input.press(lit == 1 ? "Down" : "Up");
    EXPECT_TRUE(VornTest::waitUntil([&] { return litButton(journey, window) == 3 - lit; }, 20))
        << "the arrow did not move the highlight; see " << journey.keepScreen("arrow-lost");
    EXPECT_TRUE(showsPauseSymbol(journey, window)) << journey.keepScreen("menu-not-playing");

    ASSERT_TRUE(journey.quitThroughAccountMenu(window)) << journey.keepScreen("no-quit");
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
}

INSTANTIATE_TEST_SUITE_P(Journeys, DiscMenu, testing::ValuesIn(menuCases),
                         [](const testing::TestParamInfo<MenuCase>& info) { return std::string(info.param.name); });

} // namespace
