// A second start that hands a file to the running program: it ends with
// status 0 and the running program opens the file.

#include "Journey.h"

#include <gtest/gtest.h>

namespace {

using namespace VornJourney;

TEST(SecondStart, HandsTheFileToTheRunningProgramAndEndsWithStatusZero)
{
    Journey journey;
    ASSERT_TRUE(JourneyService::sampleLibraryMade());
    ASSERT_EQ("", journey.service.signIn(journey.profile));
    const WindowId window = journey.startToLibrary();
    ASSERT_NE(0u, window);

    auto second = journey.start({journey.filmToOpen()});
    ASSERT_TRUE(second->waitForExit()) << "the second start did not end";
    EXPECT_EQ(0, second->exitStatus()) << second->ending() << "\n" << second->log();
    EXPECT_TRUE(journey.waitForFilmPlaying()) << journey.keepScreen("not-opened") << "\n" << journey.program->log();
    EXPECT_EQ(1u, journey.display.windows().size()) << "the second start left a window";

    ASSERT_TRUE(journey.quitThroughWindowManager(window)) << journey.keepScreen("no-quit") << "\n" << journey.program->log();
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
}

} // namespace
