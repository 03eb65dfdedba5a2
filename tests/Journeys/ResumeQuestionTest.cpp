// The question whether to resume the sample disc stopped in its second
// title, answered with the keyboard alone as a person does: the disc picked
// by typing its title into the list and played with Return, stopped with
// Ctrl+S and played again with Return, then Return for Resume, Tab and
// Return or Shift+Tab and Space for Restart, at the first question of a run
// and at later ones.

#include "Journey.h"

#include "support/Polling.h"

#include <gtest/gtest.h>

#include <Poco/String.h>

#include <string>
#include <vector>


namespace {

using namespace VornJourney;

const std::string disc = "Menu Disc";

// Client-area places at the default window size: a stretch of the
// question's Resume button above its label, the time slider, the menu's
// first button, and the gap between the Pause symbol's bars (filled by the
// Play symbol).
constexpr ClientRect resumeButtonFace{426, 316, 56, 5};
constexpr ClientRect timeSlider{4, 611, 840, 3};
constexpr ClientRect firstMenuButton{300, 190, 60, 30};
constexpr ClientRect pauseGap{477, 636, 4, 12};

bool isButtonFace(const Rgb& colour)
{
    return colour.red > 220 && colour.green > 220 && colour.blue > 220;
}

bool isSliderFill(const Rgb& colour)
{
    return colour.blue > 150 && colour.red < 120;
}

bool isLit(const Rgb& colour)
{
    return colour.red > 200 && colour.green < 60 && colour.blue < 60;
}

bool isDark(const Rgb& colour)
{
    return colour.red < 120 && colour.green < 120 && colour.blue < 120;
}

struct Answer {
    const char* name;
    std::vector<const char*> keys;
    bool resumes;
};

// In this order in one run: the first question of the run, then two after
// a stop.
const Answer answers[] = {
    {"Return", {"Return"}, true},
    {"Tab then Return", {"Tab", "Return"}, false},
    {"Shift+Tab then Space", {"shift+Tab", "space"}, false},
};

TEST(ResumeQuestion, TakesTheAnswerFromTheKeyboard)
{
    Journey journey;
    ASSERT_TRUE(JourneyService::sampleLibraryMade());
    ASSERT_EQ("", journey.service.signIn(journey.profile));
    const WindowId window = journey.startToLibrary();
    ASSERT_NE(0u, window);
    ASSERT_TRUE(journey.input.focus(window)) << journey.keepScreen("no-focus");

    const auto playing = [&] { return Poco::startsWith(journey.display.title(window), disc); };
    const auto titleShown = [&] { return journey.display.shareOfPixels(window, timeSlider, isSliderFill) > 0.02; };
    const auto asks = [&] { return journey.display.shareOfPixels(window, resumeButtonFace, isButtonFace) > 0.8; };
    const auto menuLit = [&] { return journey.display.shareOfPixels(window, firstMenuButton, isLit) > 0.9; };
    const auto showsPause = [&] { return journey.display.shareOfPixels(window, pauseGap, isDark) < 0.05; };
    const auto stop = [&] {
        journey.input.press("ctrl+s");
        return VornTest::waitUntil([&] { return !playing(); });
    };
    // The second title, chosen in the menu once the menu plays and takes
    // the arrows; the slider shows the title's time, which a menu has not.
    const auto playTheSecondTitle = [&] {
        if (!VornTest::waitUntil([&] { return menuLit() && showsPause(); }, 90))
            return false;
        journey.input.press("Down");
        if (!VornTest::waitUntil([&] { return !menuLit(); }, 20))
            return false;
        journey.input.press("Return");
        return VornTest::waitUntil(titleShown, 60);
    };

    // Typed into the list, which has the keyboard, and played with Return.
    journey.input.type(disc);
    journey.input.press("Return");
    ASSERT_TRUE(VornTest::waitUntil(playing)) << "the disc did not play; see " << journey.keepScreen("not-playing")
                                              << "\n" << journey.program->log();
    ASSERT_TRUE(playTheSecondTitle()) << journey.keepScreen("no-second-title");
    ASSERT_TRUE(stop()) << journey.keepScreen("not-stopped");

    for (const Answer& answer : answers) {
        SCOPED_TRACE(answer.name);
        journey.input.press("Return");
        ASSERT_TRUE(VornTest::waitUntil([&] { return playing() && asks(); })) << "no question; see "
                                                                               << journey.keepScreen("no-question");
        for (const char* key : answer.keys)
            journey.input.press(key);
        ASSERT_TRUE(VornTest::waitUntil([&] { return !asks(); }, 30))
            << "the keys did not answer the question; see " << journey.keepScreen("unanswered");
        if (answer.resumes) {
            // On in the second title where it stood, not in the menu.
            EXPECT_TRUE(VornTest::waitUntil(titleShown, 60)) << "not resumed; see " << journey.keepScreen("not-resumed");
            EXPECT_FALSE(menuLit()) << journey.keepScreen("menu-on-resume");
        } else {
            // From the disc's start: its menu.
            ASSERT_TRUE(playTheSecondTitle()) << "not restarted; see " << journey.keepScreen("not-restarted");
        }
        ASSERT_TRUE(stop()) << journey.keepScreen("not-stopped-again");
    }

    ASSERT_TRUE(journey.quitThroughAccountMenu(window)) << journey.keepScreen("no-quit");
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
}

} // namespace
