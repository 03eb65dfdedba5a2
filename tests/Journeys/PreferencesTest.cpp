// A setting changed in the preferences window with the mouse and keyboard
// holds after the program is quit and started again.

#include "Journey.h"

#include "support/Polling.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

using namespace VornJourney;

// The check boxes "Display recommended content and updates" and "Collect
// anonymous usage data" (on in a fresh profile) in the preferences
// window's client area: checked, a box is filled with the theme's blue.
constexpr int checkBoxX = 24;
constexpr int recommendationsY = 121;
constexpr int usageDataY = 183;
constexpr int checkBoxSize = 12;

bool isChecked(const Journey& journey, WindowId preferences, int y)
{
    return journey.showsChecked(preferences, {checkBoxX, y, checkBoxSize, checkBoxSize});
}

bool recommendationsChecked(const Journey& journey, WindowId preferences)
{
    return isChecked(journey, preferences, recommendationsY);
}

TEST(Preferences, ASettingChangedWithTheMouseHoldsAfterARestart)
{
    Journey journey;
    ASSERT_TRUE(JourneyService::sampleLibraryMade());
    ASSERT_EQ("", journey.service.signIn(journey.profile));
    WindowId window = journey.startToLibrary();
    ASSERT_NE(0u, window);

    WindowId preferences = journey.openPreferences(window);
    ASSERT_NE(0u, preferences) << journey.keepScreen("no-preferences");
    ASSERT_TRUE(VornTest::waitUntil([&] { return recommendationsChecked(journey, preferences); }))
        << "the recommendations are not shown as on at first; see " << journey.keepScreen("first-preferences");
    journey.input.clickIn(preferences, checkBoxX + checkBoxSize / 2, recommendationsY + checkBoxSize / 2);
    ASSERT_TRUE(VornTest::waitUntil([&] { return !recommendationsChecked(journey, preferences); }))
        << journey.keepScreen("click-missed");
    ASSERT_TRUE(journey.closePreferences(preferences)) << journey.keepScreen("preferences-stay");

    ASSERT_TRUE(journey.quitThroughAccountMenu(window)) << journey.keepScreen("no-quit");
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
    ASSERT_NE(std::string::npos,
              VornTest::readFile(journey.profile.settingsFile()).find("RecommendationsEnabled=0"));

    window = journey.startToLibrary();
    ASSERT_NE(0u, window);
    preferences = journey.openPreferences(window);
    ASSERT_NE(0u, preferences) << journey.keepScreen("no-preferences-again");
    // The window is painted before it is judged: the other check box shows blue by then.
    ASSERT_TRUE(VornTest::waitUntil([&] { return isChecked(journey, preferences, usageDataY); }))
        << journey.keepScreen("preferences-unpainted");
    EXPECT_FALSE(recommendationsChecked(journey, preferences)) << journey.keepScreen("setting-lost");
    ASSERT_TRUE(journey.closePreferences(preferences));
    ASSERT_TRUE(journey.quitThroughAccountMenu(window));
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending();
}

} // namespace
