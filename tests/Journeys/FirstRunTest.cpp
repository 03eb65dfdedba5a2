// First run to first quit: a new user, whose XDG folders do not exist yet,
// starts the program; the window comes, the person quits, and the program
// ends cleanly with its settings written and its data kept private, all
// made by the program itself.

#include "Journey.h"

#include "support/Polling.h"

#include <gtest/gtest.h>

#include <Poco/File.h>

namespace {

using namespace VornJourney;

class FirstRun : public testing::TestWithParam<QuitWay> {};

TEST_P(FirstRun, QuitsWithStatusZeroWithItsSettingsWrittenAndItsDataPrivate)
{
    Journey journey;
    ASSERT_TRUE(JourneyService::sampleLibraryMade());
    ASSERT_FALSE(Poco::File(journey.profile.home() + "/.config").exists());
    ASSERT_FALSE(Poco::File(journey.profile.home() + "/.local").exists());

    // Nobody is signed in yet: once the library is ready, the window offers
    // the sign-in in its info bar, and its title says so.
    journey.program = journey.start();
    const WindowId window = journey.waitForMainWindow();
    ASSERT_NE(0u, window) << journey.program->log();
    ASSERT_TRUE(VornTest::waitUntil([&] { return journey.showsSignInOffer(window); }))
        << journey.keepScreen("no-sign-in-offer") << "\n" << journey.program->log();
    EXPECT_EQ("Vorn Player (Not signed in) [127.0.0.1]", journey.display.title(window));

    ASSERT_TRUE(GetParam().quit(journey, window)) << journey.keepScreen("no-quit");
    ASSERT_TRUE(journey.program->waitForExit()) << journey.keepScreen("still-running");
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
    EXPECT_EQ(0600, permissionsOf(journey.profile.settingsFile()));
    EXPECT_EQ(0700, permissionsOf(journey.profile.dataFolder()));
}

INSTANTIATE_TEST_SUITE_P(Journeys, FirstRun, testing::ValuesIn(quitWays()),
    [](const testing::TestParamInfo<QuitWay>& way) { return std::string(way.param.name); });

} // namespace
