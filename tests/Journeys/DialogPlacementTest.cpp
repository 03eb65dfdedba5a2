// Dialogs open over the main window, also once a window of the program has
// been hidden: the preferences closed with their Close key.

#include "Journey.h"

#include "support/Polling.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace VornJourney;

TEST(DialogPlacement, DialogsOpenOverTheMainWindowAfterThePreferencesWereClosed)
{
    Journey journey;
    ASSERT_TRUE(JourneyService::sampleLibraryMade());
    ASSERT_EQ("", journey.service.signIn(journey.profile));
    const WindowId window = journey.startToLibrary();
    ASSERT_NE(0u, window);

    // Shown once and closed: the window manager lets go of the hidden
    // window and says its frame is gone.
    const WindowId preferences = journey.openPreferences(window);
    ASSERT_NE(0u, preferences) << journey.keepScreen("no-preferences");
    ASSERT_TRUE(journey.closePreferences(preferences)) << journey.keepScreen("preferences-stayed");
    // The window manager gives the keyboard back to the main window: a
    // click on its title bar to take it would be a double click with the
    // one before, and maximise it.
    const auto mainWindowActive = [&] { return journey.display.activeWindow() == window; };
    ASSERT_TRUE(VornTest::waitUntil(mainWindowActive)) << journey.keepScreen("main-inactive");

    struct Case {
        const char* menuKey;
        const char* entryKey;
        const char* title;
    };
    const Case cases[] = {
        {"e", "a", "About"},
        {"a", "e", "Vorn Player Preferences"},
        {"e", "a", "About"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        ASSERT_TRUE(journey.chooseMenu(window, c.menuKey, c.entryKey)) << journey.keepScreen("no-menu");
        const WindowId dialog = journey.display.waitForTitle(c.title);
        ASSERT_NE(0u, dialog) << journey.keepScreen("no-dialog");
        const ScreenArea main = journey.display.area(window);
        const ScreenArea shown = journey.display.area(dialog);
        EXPECT_TRUE(isCentredOver(shown, main))
            << describe(shown) << " over " << describe(main) << "; " << journey.keepScreen("placed");
        ASSERT_TRUE(journey.input.focus(dialog)) << journey.keepScreen("no-focus");
        journey.input.press("Escape");
        ASSERT_TRUE(VornTest::waitUntil([&] { return !journey.display.isListed(dialog); }))
            << journey.keepScreen("dialog-stayed");
        ASSERT_TRUE(VornTest::waitUntil(mainWindowActive)) << journey.keepScreen("main-inactive");
    }

    ASSERT_TRUE(journey.quitThroughWindowManager(window)) << journey.keepScreen("no-quit") << "\n" << journey.program->log();
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
}

} // namespace
