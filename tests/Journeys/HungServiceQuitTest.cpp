// A quit while the service hangs: it takes connections and never answers,
// so the program's calls to it wait for their timeout. The quit (the
// window manager's close, Account > Exit) ends the program within seconds
// with status 0 all the same, the calls in flight abandoned; a start made
// as its end begins opens its own window, and quits as quickly.

#include "FileRemovalWatch.h"
#include "HungService.h"
#include "Journey.h"

#include <gtest/gtest.h>

namespace {

using namespace VornJourney;

// A quit that abandons the calls in flight ends within seconds, also on a
// busy machine; a call waits 60 s for its reply.
constexpr int endSeconds = 20;

class HungServiceQuit : public testing::TestWithParam<QuitWay> {};

// Round after round: the program is quit while its calls hang, and a start
// is made at the moment its end begins, when it lets go of its hand-over
// socket and the window is about to go. The quit ends the program within
// seconds; the start, meeting it still ending or already gone, must open
// its own window, and is the next round's program.
TEST_P(HungServiceQuit, EndsWithinSecondsAndAStartAsTheEndBeginsOpensItsOwnWindow)
{
    Journey journey;
    ASSERT_TRUE(JourneyService::sampleLibraryMade());
    ASSERT_EQ("", journey.service.signIn(journey.profile));
    HungService hung;

    constexpr int rounds = 6;
    journey.program = journey.start({}, hung.environment());
    for (int round = 1; round <= rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const WindowId window = journey.waitForMainWindow();
        ASSERT_NE(0u, window) << "the start during the end showed nothing (" << journey.program->ending()
                              << "); see " << journey.keepScreen("nothing-shown") << "\n" << journey.program->log();
        EXPECT_FALSE(journey.program->hasEnded()) << journey.program->ending() << "\n" << journey.program->log();
        ASSERT_TRUE(journey.waitForCovers(window)) << journey.keepScreen("no-items") << "\n" << journey.program->log();
        ASSERT_TRUE(hung.waitForCall()) << "the program never called the service\n" << journey.program->log();

        FileRemovalWatch handOverSocket(journey.profile.dataFolder() + "/.VPIPC");
        ASSERT_TRUE(GetParam().quit(journey, window)) << journey.keepScreen("no-quit");
        ASSERT_TRUE(handOverSocket.wait(endSeconds)) << "the end never began; see " << journey.keepScreen("no-end");
        auto next = journey.start({}, hung.environment());
        EXPECT_TRUE(journey.program->waitForExit(endSeconds))
            << "still running; see " << journey.keepScreen("still-running") << "\n" << journey.program->log();
        EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
        journey.program = std::move(next);
    }
    const WindowId last = journey.waitForMainWindow();
    ASSERT_NE(0u, last) << "the start during the end showed nothing (" << journey.program->ending() << "); see "
                        << journey.keepScreen("nothing-shown") << "\n" << journey.program->log();
    ASSERT_TRUE(journey.input.closeThroughWindowManager(last));
    EXPECT_TRUE(journey.program->waitForExit(endSeconds))
        << "the last start still runs; see " << journey.keepScreen("last-still-running") << "\n" << journey.program->log();
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
}

INSTANTIATE_TEST_SUITE_P(Journeys, HungServiceQuit, testing::ValuesIn(quitWays()),
    [](const testing::TestParamInfo<QuitWay>& way) { return std::string(way.param.name); });

} // namespace
