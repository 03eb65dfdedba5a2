// A quit while the service hangs: it takes connections and never answers,
// so the program's calls to it wait for their timeout. The quit (the
// window manager's close, Account > Exit) ends the program within seconds
// with status 0 all the same, the calls in flight abandoned; a start made
// while it ends opens its own window, and quits as quickly.

#include "HungService.h"
#include "Journey.h"

#include <gtest/gtest.h>

namespace {

using namespace VornJourney;

// A quit that abandons the calls in flight ends within seconds, also on a
// busy machine; a call waits 60 s for its reply.
constexpr int endSeconds = 20;

class HungServiceQuit : public testing::TestWithParam<QuitWay> {};

TEST_P(HungServiceQuit, EndsWithinSecondsAndAStartMeanwhileOpensItsOwnWindow)
{
    Journey journey;
    ASSERT_TRUE(JourneyService::sampleLibraryMade());
    ASSERT_EQ("", journey.service.signIn(journey.profile));
    HungService hung;

    journey.program = journey.start({}, hung.environment());
    const WindowId window = journey.waitForMainWindow();
    ASSERT_NE(0u, window) << journey.program->log();
    ASSERT_TRUE(journey.waitForCovers(window)) << journey.keepScreen("no-items") << "\n" << journey.program->log();
    ASSERT_TRUE(hung.waitForCall()) << "the program never called the service\n" << journey.program->log();

    ASSERT_TRUE(GetParam().quit(journey, window)) << journey.keepScreen("no-quit");
    auto second = journey.start({}, hung.environment());
    EXPECT_TRUE(journey.program->waitForExit(endSeconds))
        << "still running; see " << journey.keepScreen("still-running") << "\n" << journey.program->log();
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();

    // Whether it waited for the first to end or not, the second start
    // shows its own window and runs on.
    const WindowId secondWindow = journey.waitForMainWindow();
    ASSERT_NE(0u, secondWindow) << "the start during the end showed nothing (" << second->ending() << "); see "
                                << journey.keepScreen("nothing-shown") << "\n" << second->log();
    EXPECT_FALSE(second->hasEnded()) << second->ending() << "\n" << second->log();
    ASSERT_TRUE(hung.waitForCall()) << "the second start never called the service\n" << second->log();
    ASSERT_TRUE(journey.input.closeThroughWindowManager(secondWindow));
    EXPECT_TRUE(second->waitForExit(endSeconds))
        << "the second start still runs; see " << journey.keepScreen("second-still-running") << "\n" << second->log();
    EXPECT_EQ(0, second->exitStatus()) << second->ending() << "\n" << second->log();
}

INSTANTIATE_TEST_SUITE_P(Journeys, HungServiceQuit, testing::ValuesIn(quitWays()),
    [](const testing::TestParamInfo<QuitWay>& way) { return std::string(way.param.name); });

} // namespace
