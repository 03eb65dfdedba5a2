// The question whether to resume an item stopped part way, answered with
// the keyboard alone as a person does: the item picked by typing its title
// into the list and played with Return, stopped with Ctrl+S and played
// again with Return, then Return for Resume, Tab and Return or Shift+Tab
// and Space for Restart, at the first question of a run and at later ones;
// a film and the sample disc.

#include "Journey.h"

#include "support/Polling.h"

#include <gtest/gtest.h>

#include <Poco/String.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace VornJourney;

// Client-area places at the default window size: the question's line of
// text, stretches of its Resume and Restart buttons below it in the middle
// of the video area, the dark gap between them and the video area left of
// them; the time slider below; the disc menu's first button.
constexpr ClientRect questionText{366, 279, 266, 15};
constexpr ClientRect resumeButtonFace{426, 316, 56, 5};
constexpr ClientRect restartButtonFace{520, 316, 56, 5};
constexpr ClientRect betweenTheAnswers{499, 312, 6, 28};
constexpr ClientRect leftOfTheAnswers{300, 316, 60, 5};
constexpr ClientRect timeSlider{4, 611, 840, 3};
constexpr ClientRect firstMenuButton{300, 190, 60, 30};
// The gap between the Pause symbol's bars, filled by the Play symbol.
constexpr ClientRect pauseGap{477, 636, 4, 12};

// The buttons' faces and the question's text.
bool isLight(const Rgb& colour)
{
    return colour.red > 220 && colour.green > 220 && colour.blue > 220;
}

bool isSliderFill(const Rgb& colour)
{
    return colour.blue > 150 && colour.red < 120;
}

bool isDark(const Rgb& colour)
{
    return colour.red < 120 && colour.green < 120 && colour.blue < 120;
}

bool isLit(const Rgb& colour)
{
    return colour.red > 200 && colour.green < 60 && colour.blue < 60;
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

struct ItemCase {
    const char* name;
    const char* title;
};

std::ostream& operator<<(std::ostream& out, const ItemCase& test)
{
    return out << test.name;
}

const ItemCase itemCases[] = {
    {"Film", "Test Pattern"},
    {"MenuDisc", "Menu Disc"},
};

class ResumeQuestion : public testing::TestWithParam<ItemCase> {};

TEST_P(ResumeQuestion, TakesTheAnswerFromTheKeyboard)
{
    const std::string title = GetParam().title;
    const bool disc = title == "Menu Disc";
    Journey journey;
    ASSERT_TRUE(JourneyService::sampleLibraryMade());
    ASSERT_EQ("", journey.service.signIn(journey.profile));
    const WindowId window = journey.startToLibrary();
    ASSERT_NE(0u, window);
    ASSERT_TRUE(journey.input.focus(window)) << journey.keepScreen("no-focus");

    const auto playing = [&] { return Poco::startsWith(journey.display.title(window), title); };
    const auto progress = [&] { return journey.display.shareOfPixels(window, timeSlider, isSliderFill); };
    // White text above both answers side by side in the dark video area:
    // while the item is prepared, before the question, the list's rows or
    // the preparation's status can be as light where Resume comes, and keys
    // given then go nowhere, as the window takes no input while it prepares.
    const auto asks = [&] {
        const double text = journey.display.shareOfPixels(window, questionText, isLight);
        return text > 0.05 && text < 0.3 &&
               journey.display.shareOfPixels(window, resumeButtonFace, isLight) > 0.8 &&
               journey.display.shareOfPixels(window, restartButtonFace, isLight) > 0.8 &&
               journey.display.shareOfPixels(window, betweenTheAnswers, isDark) > 0.9 &&
               journey.display.shareOfPixels(window, leftOfTheAnswers, isDark) > 0.9;
    };
    const auto menuLit = [&] { return journey.display.shareOfPixels(window, firstMenuButton, isLit) > 0.9; };
    const auto showsPause = [&] { return journey.display.shareOfPixels(window, pauseGap, isDark) < 0.05; };
    // Stopped once the library shows again: a busy machine may not yet
    // have drawn over an answered question, whose picture would then pass
    // for the next one.
    const auto stop = [&] {
        journey.input.press("ctrl+s");
        return VornTest::waitUntil([&] { return !playing() && !asks(); });
    };
    // Where the item stands when it is stopped: the film half way through;
    // the disc in its second title, chosen in its menu.
    const auto playOnToTheStopPoint = [&] {
        if (!disc)
            return VornTest::waitUntil([&] { return progress() > 0.5; }, 90);
        // The menu takes the arrows once it plays.
        if (!VornTest::waitUntil([&] { return menuLit() && showsPause(); }, 90))
            return false;
        journey.input.press("Down");
        if (!VornTest::waitUntil([&] { return !menuLit(); }, 20))
            return false;
        journey.input.press("Return");
        return VornTest::waitUntil([&] { return progress() > 0.05; }, 60);
    };

    // Typed into the list, which has the keyboard, and played with Return.
    journey.input.type(title);
    journey.input.press("Return");
    ASSERT_TRUE(VornTest::waitUntil(playing)) << "the item did not play; see " << journey.keepScreen("not-playing")
                                              << "\n" << journey.program->log();
    ASSERT_TRUE(playOnToTheStopPoint()) << journey.keepScreen("no-stop-point");
    double stoppedAt = progress();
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
        if (disc && !answer.resumes) {
            // From its start: the disc's menu, which has no time to show.
            EXPECT_TRUE(VornTest::waitUntil(menuLit, 90)) << "not restarted; see "
                                                          << journey.keepScreen("not-restarted");
        } else {
            // Where the slider first shows the item playing again.
            double playsAt = 0;
            ASSERT_TRUE(VornTest::waitUntil([&] { return (playsAt = progress()) > 0.02; }, 60))
                << "not played; see " << journey.keepScreen("no-play") << "\n" << journey.program->log();
            if (answer.resumes) {
                // On from where it stood, never from the start: a disc in
                // its title, as its menu has no time to show.
                EXPECT_GT(playsAt, stoppedAt * 0.8) << "not resumed; see " << journey.keepScreen("not-resumed");
            } else {
                EXPECT_LT(playsAt, stoppedAt * 0.6) << "not restarted; see " << journey.keepScreen("not-restarted");
            }
        }
        if (!answer.resumes) {
            ASSERT_TRUE(playOnToTheStopPoint()) << journey.keepScreen("no-stop-point-again");
            stoppedAt = progress();
        }
        ASSERT_TRUE(stop()) << journey.keepScreen("not-stopped-again");
    }

    ASSERT_TRUE(journey.quitThroughAccountMenu(window)) << journey.keepScreen("no-quit");
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
}

INSTANTIATE_TEST_SUITE_P(Journeys, ResumeQuestion, testing::ValuesIn(itemCases),
                         [](const testing::TestParamInfo<ItemCase>& info) { return std::string(info.param.name); });

} // namespace
