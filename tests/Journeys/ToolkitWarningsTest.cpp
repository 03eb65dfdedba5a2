// The toolkit's complaints on the program's error output: a tour from the
// start through the library, scrolled, the player and the viewer and back
// leaves no critical message of GTK and no gadget drawn without its place
// (the search field's clear icon was, on a loaded machine).

#include "Journey.h"

#include "support/Polling.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace VornJourney;

// A stretch of the video area, clear of the control bar below it, where
// the test pattern's bars are strong colours and the library is white and
// grey.
constexpr ClientRect videoArea{100, 80, 800, 360};

// A point of the item list below its only row while a search matches one
// item, in the main window's client area.
constexpr int emptyListX = 400;
constexpr int emptyListY = 300;

bool isStrongColour(const Rgb& colour)
{
    return std::max({colour.red, colour.green, colour.blue}) - std::min({colour.red, colour.green, colour.blue}) > 150;
}

class ToolkitWarnings : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(JourneyService::sampleLibraryMade());
        ASSERT_EQ("", journey.service.signIn(journey.profile));
    }

    // Picks the item in the library and plays it with Play/Pause from the
    // keyboard; false when it could not be picked. A search field that still
    // shows the focus of the search before loses it first to a click in the
    // list's empty part.
    bool play(WindowId window, const std::string& search)
    {
        if (journey.showsSearchFocus(window)) {
            journey.input.clickIn(window, emptyListX, emptyListY);
            if (!VornTest::waitUntil([&] { return !journey.showsSearchFocus(window); }))
                return false;
        }
        if (!journey.selectOnlyMatch(window, search))
            return false;
        journey.input.press("ctrl+p");
        return true;
    }

    // Waits until the main window's title names no item being played, as
    // once the library shows again.
    bool waitForLibraryTitle()
    {
        return journey.display.waitForWindow([](const std::string& shown) {
            return isMainWindowTitle(shown) && shown.find(" - ") == std::string::npos;
        }) != 0;
    }

    // Waits until the video area shows the test pattern's bars and they
    // move: a later look differs from the first.
    bool waitForMovingFilm(WindowId window)
    {
        std::vector<Rgb> first;
        return VornTest::waitUntil([&] {
            const std::vector<Rgb> now = journey.display.pixels(window, videoArea);
            if (std::count_if(now.begin(), now.end(), isStrongColour) < static_cast<long>(now.size() / 2))
                return false;
            if (first.empty()) {
                first = now;
                return false;
            }
            return !std::equal(first.begin(), first.end(), now.begin(), now.end(), [](const Rgb& a, const Rgb& b) {
                return a.red == b.red && a.green == b.green && a.blue == b.blue;
            });
        });
    }

    Journey journey;
};

TEST_F(ToolkitWarnings, ATourOfLibraryPlayerAndViewerLeavesNone)
{
    const WindowId window = journey.startToLibrary();
    ASSERT_NE(0u, window);

    // The list, which has the keyboard, scrolled to its end and back: the
    // first row is selected at the start and again after Home.
    ASSERT_TRUE(journey.input.focus(window));
    ASSERT_TRUE(VornTest::waitUntil([&] { return journey.showsFirstRowSelected(window); }))
        << journey.keepScreen("no-first-row");
    journey.input.press("End");
    ASSERT_TRUE(VornTest::waitUntil([&] { return !journey.showsFirstRowSelected(window); }))
        << journey.keepScreen("not-at-end");
    journey.input.press("Home");
    ASSERT_TRUE(VornTest::waitUntil([&] { return journey.showsFirstRowSelected(window); }))
        << journey.keepScreen("not-at-start");

    // Library to player and back: once the film moves, Stop brings the
    // library back.
    ASSERT_TRUE(play(window, "moving test pattern") && journey.waitForFilmPlaying())
        << "the film did not start; see " << journey.keepScreen("no-film") << "\n" << journey.program->log();
    ASSERT_TRUE(waitForMovingFilm(window)) << "no moving picture came; see " << journey.keepScreen("no-picture");
    journey.input.press("ctrl+s");
    ASSERT_TRUE(waitForLibraryTitle() && journey.waitForUsable(window)) << journey.keepScreen("no-library-after-film");

    // Library to viewer and back.
    ASSERT_TRUE(play(window, "A Short Book")) << "the book was not found; see " << journey.keepScreen("no-book");
    const WindowId viewer = journey.display.waitForTitle("A Short Book");
    ASSERT_NE(0u, viewer) << "the viewer did not show; see " << journey.keepScreen("no-viewer") << "\n"
                          << journey.program->log();
    ASSERT_TRUE(journey.input.closeThroughWindowManager(viewer));
    ASSERT_TRUE(VornTest::waitUntil([&] { return !journey.display.isListed(viewer); }))
        << journey.keepScreen("viewer-stays");
    ASSERT_TRUE(waitForLibraryTitle() && journey.waitForUsable(window)) << journey.keepScreen("no-library-after-book");

    ASSERT_TRUE(journey.quitThroughAccountMenu(window)) << journey.keepScreen("no-quit");
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.crashReports();
    EXPECT_EQ("", toolkitComplaints(journey.program->log()));

    // The next start, with the window's place and the selection kept.
    const WindowId again = journey.startToLibrary();
    ASSERT_NE(0u, again);
    ASSERT_TRUE(journey.quitThroughAccountMenu(again)) << journey.keepScreen("no-second-quit");
    EXPECT_EQ("", toolkitComplaints(journey.program->log()));
}

} // namespace
