// A crash, then a start with a file: the crash prompt comes first, the
// program does not crash again, and the file opens; or the person quits
// from the prompt, and the program ends with status 0.

#include "Journey.h"

#include "support/Polling.h"

#include <gtest/gtest.h>

#include <Poco/File.h>
#include <Poco/String.h>

#include <csignal>

namespace {

using namespace VornJourney;

// Crashes the running program with SIGSEGV and starts it again with a film
// to play; returns the crash prompt, 0 when it did not come.
WindowId crashAndStartWithAFilm(Journey& journey)
{
    const WindowId window = journey.startToLibrary();
    if (window == 0)
        return 0;
    journey.program->signal(SIGSEGV);
    EXPECT_TRUE(journey.program->waitForExit());
    // The crash handler writes its report and ends the program by a signal of its own choice.
    EXPECT_TRUE(Poco::startsWith(journey.program->ending(), std::string("killed by signal")))
        << journey.program->ending();
    EXPECT_TRUE(Poco::File(journey.profile.dataFolder() + "/CrashMarker").exists()) << "the crash left no marker";

    journey.program = journey.start({journey.filmToOpen()});
    const WindowId prompt = journey.display.waitForWindow(
        [](const std::string& title) { return Poco::endsWith(title, std::string("Error")); });
    EXPECT_NE(0u, prompt) << "no crash prompt; see " << journey.keepScreen("no-prompt") << "\n"
                          << journey.program->ending() << "\n" << journey.program->log();
    return prompt;
}

class Crash : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(JourneyService::sampleLibraryMade());
        ASSERT_EQ("", journey.service.signIn(journey.profile));
    }

    Journey journey;
};

TEST_F(Crash, ThenAStartWithAFileShowsThePromptAndOpensTheFile)
{
    const WindowId prompt = crashAndStartWithAFilm(journey);
    ASSERT_NE(0u, prompt);
    // "Contact Support", the prompt's default button, then Cancel on the
    // support request.
    ASSERT_TRUE(journey.input.focus(prompt));
    journey.input.press("Return");
    const WindowId request = journey.display.waitForTitle("Contact Support");
    ASSERT_NE(0u, request) << journey.keepScreen("no-request") << "\n" << journey.program->ending() << "\n"
                           << journey.program->log();
    ASSERT_TRUE(journey.input.focus(request));
    journey.input.press("Escape");

    EXPECT_TRUE(journey.waitForFilmPlaying()) << journey.keepScreen("not-opened") << "\n" << journey.program->log();
    EXPECT_FALSE(journey.program->hasEnded()) << journey.program->ending() << "\n" << journey.program->log();
    EXPECT_FALSE(Poco::File(journey.profile.dataFolder() + "/CrashMarker").exists()) << "it crashed again";
    const WindowId window = journey.waitForMainWindow();
    ASSERT_NE(0u, window);
    ASSERT_TRUE(journey.quitThroughWindowManager(window)) << journey.keepScreen("no-quit") << "\n" << journey.program->log();
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
}

TEST_F(Crash, ThenQuitOnTheCrashPromptEndsWithStatusZero)
{
    const WindowId prompt = crashAndStartWithAFilm(journey);
    ASSERT_NE(0u, prompt);
    ASSERT_TRUE(journey.input.focus(prompt));
    journey.input.press("alt+q");
    ASSERT_TRUE(journey.program->waitForExit()) << "Quit did not quit; see " << journey.keepScreen("no-quit");
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
    EXPECT_FALSE(Poco::File(journey.profile.dataFolder() + "/CrashMarker").exists());
}

// The web view's script engine installs its own handlers of fatal signals
// once the viewer shows a book, after the program installed its own; the
// crash still ends the program.
TEST_F(Crash, AfterTheViewerShowedABookTheCrashEndsTheProgram)
{
    const std::string book = journey.profile.outside("A Short Book.epub");
    Poco::File(JourneyService::sampleFile("A Short Book.epub")).copyTo(book);
    journey.program = journey.start({book});
    const WindowId viewer = journey.display.waitForWindow([](const std::string& title) {
        return Poco::startsWith(title, std::string("A Short Book")) && !isMainWindowTitle(title);
    });
    ASSERT_NE(0u, viewer) << "the book was not shown; see " << journey.keepScreen("no-viewer") << "\n"
                          << journey.program->log();

    journey.program->signal(SIGSEGV);
    ASSERT_TRUE(journey.program->waitForExit()) << "the crashed program went on; see " << journey.keepScreen("frozen");
    EXPECT_EQ("killed by signal " + std::to_string(SIGSEGV), journey.program->ending());
    EXPECT_TRUE(Poco::File(journey.profile.dataFolder() + "/CrashMarker").exists()) << "the crash left no marker";
}

} // namespace
