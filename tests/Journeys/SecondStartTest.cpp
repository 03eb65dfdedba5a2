// A second start that hands a file to the running program: it ends with
// status 0 and the running program opens the file, or tells why not; many
// handed over at once are told together.

#include "Journey.h"

#include "support/Polling.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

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

TEST(SecondStart, ManyFilesHandedOverAtOnceAreAllToldInOneMessage)
{
    Journey journey;
    ASSERT_TRUE(JourneyService::sampleLibraryMade());
    ASSERT_EQ("", journey.service.signIn(journey.profile));
    const WindowId window = journey.startToLibrary();
    ASSERT_NE(0u, window);

    // A file manager opening twenty files starts the program once for each,
    // all at once; none of the files is there.
    const int count = 20;
    std::vector<std::string> files;
    std::vector<std::unique_ptr<JourneyProcess>> starts;
    for (int i = 0; i < count; ++i) {
        files.push_back(journey.profile.outside("gone-" + std::to_string(i) + ".mp4"));
        starts.push_back(journey.start({files.back()}));
    }
    for (auto& start : starts) {
        ASSERT_TRUE(start->waitForExit(120)) << "a second start did not end";
        EXPECT_EQ(0, start->exitStatus()) << start->ending() << "\n" << start->log();
    }

    const WindowId message = journey.waitForOtherWindow();
    ASSERT_NE(0u, message) << journey.keepScreen("no-message") << "\n" << journey.program->log();
    // The message's list, copied as a person copies it, names every file
    // with its reason once the last hand-over has reached the program.
    // From its OK button back to the list, then all of it copied.
    ASSERT_TRUE(journey.input.focus(message)) << journey.keepScreen("no-focus");
    journey.input.press("shift+Tab");
    std::string listed;
    const auto namesAll = [&] {
        journey.input.press("ctrl+a");
        journey.input.press("ctrl+c");
        listed = journey.display.clipboardText();
        for (const std::string& file : files) {
            if (listed.find(file + ": the file does not exist.") == std::string::npos)
                return false;
        }
        return true;
    };
    EXPECT_TRUE(VornTest::waitUntil(namesAll, 60)) << "listed:\n" << listed << "\n" << journey.keepScreen("listed");
    // One message: the main window and it.
    EXPECT_EQ(2u, journey.display.windows().size()) << journey.keepScreen("messages");

    ASSERT_TRUE(journey.dismiss(message)) << journey.keepScreen("stayed");
    ASSERT_TRUE(journey.quitThroughWindowManager(window)) << journey.keepScreen("no-quit") << "\n" << journey.program->log();
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
}

} // namespace
