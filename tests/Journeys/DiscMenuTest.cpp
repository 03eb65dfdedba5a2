// The sample library's disc played from the cloud as a person plays it,
// sounding through a sound server as on a desktop: its menu, when the disc
// starts and when the Menu button is clicked during title 2, plays on with
// its last picture held after its few seconds of pictures and sound, shows
// the Pause symbol, and moves its highlight on the arrow keys. Over a slow
// line, the menu's and a title's pictures fill the video area from the
// first one on. The German stream chosen in the menu bar while title 2
// stands paused is what a sound card whose clock the test sets plays from
// the first moment Space plays on.

#include "Journey.h"

#include "support/ClockedSoundDevice.h"
#include "support/Polling.h"
#include "support/SoundServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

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
// A line across the whole video area (client rows 45 to 619 at the default
// window size), above the menu's first button, the preparation row and the
// slow-line question.
constexpr ClientRect videoLine{0, 150, 1000, 1};
// The disc's pictures are 4:3: fitted into the 1000 x 575 area, kept in
// their aspect and centred, they are 767 pixels wide.
constexpr int fittedWidth = 767;
constexpr int widthTolerance = 3;
// 400 kbit/s, a slow line the disc was seen over.
constexpr Poco::UInt64 slowLine = 50000;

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

// Starts the program on the library, picks the sample disc as a person
// does and plays it with Play/Pause's key, until the main window's title
// names it; `window` is the main window.
void playTheDisc(Journey& journey, WindowId& window)
{
    ASSERT_TRUE(JourneyService::sampleLibraryMade());
    ASSERT_EQ("", journey.service.signIn(journey.profile));
    window = journey.startToLibrary();
    ASSERT_NE(0u, window);
    ASSERT_TRUE(journey.selectOnlyMatch(window, "Menu Disc"))
        << "the search did not come to the one item; see " << journey.keepScreen("no-match");
    journey.input.press("ctrl+p");
    ASSERT_NE(0u, journey.waitForItemPlaying("Menu Disc"))
        << "the disc did not start; see " << journey.keepScreen("not-playing") << "\n" << journey.program->log();
}

// Waits until the disc's menu plays with its first button lit; false (the
// screen kept and told) when it did not come.
bool waitForPlayingMenu(Journey& journey, WindowId window)
{
    const bool shown = VornTest::waitUntil(
        [&] { return litButton(journey, window) == 1 && showsPauseSymbol(journey, window); }, 90);
    EXPECT_TRUE(shown) << "no playing menu with its first button lit; see " << journey.keepScreen("no-menu");
    return shown;
}

// Chooses title 2 in the playing menu with the arrow and Return, until it
// plays.
void playTitle2(Journey& journey, WindowId window)
{
    journey.input.press("Down");
    ASSERT_TRUE(VornTest::waitUntil([&] { return litButton(journey, window) == 2; }, 20))
        << journey.keepScreen("no-second-button");
    journey.input.press("Return");
    ASSERT_TRUE(VornTest::waitUntil(
        [&] { return litButton(journey, window) == 0 && showsPauseSymbol(journey, window); }, 30))
        << "title 2 did not play; see " << journey.keepScreen("no-title");
}

bool isBlack(const Rgb& colour)
{
    return std::max({colour.red, colour.green, colour.blue}) < 25;
}

// The menu's dark blue background, and the red bar at the left edge of the
// titles' test pattern.
bool isMenuBackground(const Rgb& colour)
{
    return colour.blue > colour.red && colour.blue > colour.green && colour.blue < 100;
}

bool isTitleRed(const Rgb& colour)
{
    return colour.red > 150 && colour.green < 100 && colour.blue < 100;
}

// A picture drawn across the line: the stretch between its first and its
// last pixel that is not black, nearly all of it lit.
struct Picture {
    enum Kind { None, Menu, Title } kind = None;
    int width = 0;
};

Picture pictureAlong(const std::vector<Rgb>& line)
{
    const auto first = std::find_if_not(line.begin(), line.end(), isBlack);
    const auto last = std::find_if_not(line.rbegin(), line.rend(), isBlack);
    if (first == line.end())
        return {};
    const int width = static_cast<int>(last.base() - first);
    if (width < 300 || std::count_if(first, last.base(), isBlack) > width / 10)
        return {};
    const Rgb& inside = *(first + 10);
    if (isMenuBackground(inside))
        return {Picture::Menu, width};
    if (isTitleRed(inside))
        return {Picture::Title, width};
    return {};
}

// Looks at the pictures the video area shows of one kind, the menu's or a
// title's, and keeps the first look of one that does not fill the area.
class PictureWatch {
public:
    PictureWatch(Journey& journey, WindowId window, Picture::Kind kind)
        : m_journey(journey)
        , m_window(window)
        , m_kind(kind)
    {
    }

    // Looks once, after the slow-line question is answered if it came;
    // true when the look found a picture of the kind.
    bool look()
    {
        m_journey.answerSlowLineQuestion();
        const Picture picture = pictureAlong(m_journey.display.pixels(m_window, videoLine));
        if (picture.kind != m_kind)
            return false;
        ++m_looks;
        if (m_wrongWidth == 0 && std::abs(picture.width - fittedWidth) > widthTolerance) {
            m_wrongWidth = picture.width;
            m_screen = m_journey.keepScreen(m_kind == Picture::Menu ? "menu-width" : "title-width");
        }
        return true;
    }

    int looks() const { return m_looks; }
    // The width of the first picture that did not fill the area, 0 if none.
    int wrongWidth() const { return m_wrongWidth; }
    const std::string& screen() const { return m_screen; }

private:
    Journey& m_journey;
    WindowId m_window;
    Picture::Kind m_kind;
    int m_looks = 0;
    int m_wrongWidth = 0;
    std::string m_screen;
};

TEST(DiscOverASlowLine, ItsPicturesFillTheAreaFromTheFirst)
{
    Journey journey;
    journey.service.standIn.setFileRate(slowLine);
    WindowId window = 0;
    ASSERT_NO_FATAL_FAILURE(playTheDisc(journey, window));

    // The menu from its first picture until it plays, and on as the arrow
    // moves its highlight: its pictures once the video is ready are drawn
    // at the control's size by then.
    PictureWatch menu(journey, window, Picture::Menu);
    ASSERT_TRUE(VornTest::waitUntil(
        [&] { return menu.look() && litButton(journey, window) == 1 && showsPauseSymbol(journey, window); }, 120))
        << "no playing menu with its first button lit; see " << journey.keepScreen("no-menu") << "\n"
        << journey.program->log();
    journey.input.press("Down");
    ASSERT_TRUE(VornTest::waitUntil([&] { return menu.look() && litButton(journey, window) == 2; }, 30))
        << "the arrow did not move the highlight; see " << journey.keepScreen("no-second-button");
    EXPECT_EQ(0, menu.wrongWidth()) << "a menu picture was not " << fittedWidth << " pixels wide (of " << menu.looks()
                                    << " looked at); see " << menu.screen();

    // Title 2 from its first picture until it plays.
    PictureWatch title(journey, window, Picture::Title);
    journey.input.press("Return");
    ASSERT_TRUE(VornTest::waitUntil([&] { return title.look() && showsPauseSymbol(journey, window); }, 120))
        << "title 2 did not play; see " << journey.keepScreen("no-title") << "\n" << journey.program->log();
    EXPECT_EQ(0, title.wrongWidth()) << "a picture of title 2 was not " << fittedWidth << " pixels wide (of "
                                     << title.looks() << " looked at); see " << title.screen();

    // Account > Exit; while the disc's download still runs the program asks
    // first, and "Yes" ends it.
    journey.answerSlowLineQuestion();
    ASSERT_TRUE(journey.chooseMenu(window, "a", "x")) << journey.keepScreen("no-menu");
    WindowId closing = 0;
    ASSERT_TRUE(VornTest::waitUntil([&] {
        for (WindowId shown : journey.display.windows())
            if (journey.display.title(shown) == "Warning")
                closing = shown;
        return closing != 0 || journey.program->hasEnded();
    })) << "the program neither ended nor asked; see " << journey.keepScreen("no-end");
    if (closing != 0) {
        ASSERT_TRUE(journey.input.focus(closing));
        journey.input.press("alt+y");
    }
    ASSERT_TRUE(journey.program->waitForExit()) << journey.keepScreen("no-quit");
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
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
    WindowId window = 0;
    ASSERT_NO_FATAL_FAILURE(playTheDisc(journey, window));
    ASSERT_TRUE(waitForPlayingMenu(journey, window));

    if (GetParam().fromTitle2) {
        ASSERT_NO_FATAL_FAILURE(playTitle2(journey, window));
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

// A silence this long is heard; the first stream is heard for this long
// before the pause, and the pause for this long before the menu is opened.
constexpr std::int64_t silentFor = 10 * 1000000;
constexpr std::int64_t heardEnglish = 500 * 1000000;
constexpr std::int64_t heardPause = 200 * 1000000;
// How long the person waits between choosing the language and Space, as
// when the old stream was heard first.
constexpr std::int64_t waitBeforeSpace = 3500 * 1000000LL;
// The first moment of sound after Space is the chosen stream's to within
// what the listener resolves of a tone's start (a 4 ms window).
constexpr std::int64_t firstMomentWithin = 10 * 1000000;

// Chooses Play > Audio Language > German (the last of English and German)
// with the keyboard, as a person does, and waits until the menus have gone.
bool chooseGerman(Journey& journey, WindowId window)
{
    const int before = journey.display.popups();
    if (!journey.chooseMenu(window, "p", "a"))
        return false;
    if (!VornTest::waitUntil([&] { return journey.display.popups() > before + 1; }))
        return false;
    journey.input.press("End");
    journey.input.press("Return");
    return VornTest::waitUntil([&] { return journey.display.popups() == before; });
}

// The sample disc's titles sound a 440 Hz tone in English and a 1 kHz one
// in German, which the card's listener hears as a beep that lasts.
TEST(DiscLanguageChosenWhilePaused, SoundsFromTheFirstMomentOfSpace)
{
    VornTest::ClockedSoundDevice card(0);
    if (!card.running())
        GTEST_SKIP() << "PulseAudio's server or pacat is not installed";
    Journey journey;
    WindowId window = 0;
    ASSERT_NO_FATAL_FAILURE(playTheDisc(journey, window));
    ASSERT_TRUE(waitForPlayingMenu(journey, window));
    ASSERT_NO_FATAL_FAILURE(playTitle2(journey, window));

    // Paused in its first seconds, once English has been heard: the pause is
    // heard as silence.
    const std::int64_t titleShown = VornTest::ClockedSoundDevice::now();
    ASSERT_TRUE(VornTest::waitUntil([&] { return card.heardSoundSince(titleShown, heardEnglish, silentFor); }, 30))
        << "title 2 was not heard";
    const std::int64_t paused = VornTest::ClockedSoundDevice::now();
    journey.input.press("space");
    ASSERT_TRUE(VornTest::waitUntil([&] { return showsPlaySymbol(journey, window); }, 30))
        << "Space did not pause; see " << journey.keepScreen("no-pause");
    ASSERT_TRUE(VornTest::waitUntil([&] { return card.silenceSince(paused, heardPause).has_value(); }, 30))
        << "the pause was not heard";
    ASSERT_TRUE(card.beeps().empty() || card.beeps().back() < paused) << "German was heard before it was chosen";

    ASSERT_TRUE(chooseGerman(journey, window)) << "the audio menu did not open or close; see "
                                               << journey.keepScreen("no-audio-menu");
    const std::int64_t chosen = VornTest::ClockedSoundDevice::now();
    ASSERT_TRUE(VornTest::waitUntil([&] {
        const auto silence = card.silenceSince(paused, heardPause);
        return silence && silence->start + silence->length >= chosen + waitBeforeSpace;
    })) << "the pause was not heard to its end";
    const std::int64_t pressed = VornTest::ClockedSoundDevice::now();
    journey.input.press("space");
    ASSERT_TRUE(VornTest::waitUntil([&] { return !card.beeps().empty() && card.beeps().back() >= pressed; }, 30))
        << "German was not heard after Space; see " << journey.keepScreen("no-german");

    // The sound came back where the pause's silence ended; the first beep
    // after Space is where German was first heard.
    const auto pause = card.silenceSince(paused, heardPause);
    ASSERT_TRUE(pause.has_value());
    const std::int64_t soundBack = pause->start + pause->length;
    std::int64_t german = 0;
    for (std::int64_t beep : card.beeps())
        if (german == 0 && beep >= pressed)
            german = beep;
    std::cout << "sound heard " << (soundBack - pressed) / 1000000 << " ms after Space, German "
              << (german - pressed) / 1000000 << " ms after Space: " << (german - soundBack) / 1000000
              << " ms of another sound first" << std::endl;
    EXPECT_LE(german - soundBack, firstMomentWithin)
        << "the English stream was heard for " << (german - soundBack) / 1000000 << " ms before German";
    EXPECT_GE(soundBack, pressed) << "the pause's silence ended before Space";

    ASSERT_TRUE(journey.quitThroughAccountMenu(window)) << journey.keepScreen("no-quit");
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
}

} // namespace
