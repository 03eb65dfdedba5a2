// First run to first quit: a profile where no XDG folder exists yet, the
// window comes, the person quits, and the program ends cleanly with its
// settings written and its data kept private.

#include "Journey.h"

#include <gtest/gtest.h>

#include <Poco/File.h>

#include <functional>

namespace {

using namespace VornJourney;

struct QuitWay {
    const char* name;
    std::function<bool(Journey&, WindowId)> quit;
};

class FirstRun : public testing::TestWithParam<QuitWay> {};

TEST_P(FirstRun, QuitsWithStatusZeroWithItsSettingsWrittenAndItsDataPrivate)
{
    Journey journey;
    ASSERT_TRUE(JourneyService::sampleLibraryMade());
    ASSERT_FALSE(Poco::File(journey.profile.home() + "/.config").exists());
    ASSERT_EQ("", journey.service.signIn(journey.profile));

    const WindowId window = journey.startToLibrary();
    ASSERT_NE(0u, window);

    ASSERT_TRUE(GetParam().quit(journey, window));
    ASSERT_TRUE(journey.program->waitForExit()) << journey.keepScreen("quit");
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
    EXPECT_EQ(0600, permissionsOf(journey.profile.settingsFile()));
    EXPECT_EQ(0700, permissionsOf(journey.profile.dataFolder()));
}

INSTANTIATE_TEST_SUITE_P(Journeys, FirstRun,
    testing::Values(
        QuitWay{"AccountExit", [](Journey& journey, WindowId window) { return journey.chooseMenu(window, "a", "x"); }},
        QuitWay{"WindowManagerClose",
                [](Journey& journey, WindowId window) { return journey.input.closeThroughWindowManager(window); }}),
    [](const testing::TestParamInfo<QuitWay>& way) { return std::string(way.param.name); });

} // namespace
