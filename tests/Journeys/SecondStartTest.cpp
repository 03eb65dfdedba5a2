// A second start that hands a file to the running program: it ends with
// status 0 and the running program opens the file, or tells why not; many
// handed over at once, also while the first start has not reached its
// library yet, are told together; one that the running program does not
// answer says so within seconds, and the program takes its file up once,
// when it runs again.

#include "Journey.h"

#include "support/Polling.h"

#include <gtest/gtest.h>

#include <Poco/File.h>
#include <Poco/Path.h>
#include <Poco/String.h>

#include <chrono>
#include <csignal>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace VornJourney;

// Waits for the message beside the main window and copies its list as a
// person copies it: from its OK button back to the list, all of it. Every
// file must be named as not there once the last hand-over has reached the
// program, each once, and the message must be the only window beside the
// main window. Dismisses it.
void expectAllToldInOneMessage(Journey& journey, const std::vector<std::string>& files)
{
    const WindowId message = journey.waitForOtherWindow();
    ASSERT_NE(0u, message) << journey.keepScreen("no-message") << "\n" << journey.program->log();
    ASSERT_TRUE(journey.input.focus(message)) << journey.keepScreen("no-focus");
    journey.input.press("shift+Tab");
    std::string listed;
    const auto namesAll = [&] {
        // A film handed over with the files may take the keyboard as it
        // starts: the message gets it back, and a copy that brought nothing
        // had the OK button focused, so the next look tabs to the list.
        if (journey.display.activeWindow() != message && !journey.input.focus(message))
            return false;
        listed = journey.display.copiedText([&] {
            journey.input.press("ctrl+a");
            journey.input.press("ctrl+c");
        });
        if (listed.empty())
            journey.input.press("shift+Tab");
        for (const std::string& file : files) {
            if (listed.find(file + ": the file does not exist.") == std::string::npos)
                return false;
        }
        return true;
    };
    EXPECT_TRUE(VornTest::waitUntil(namesAll, 60)) << "listed:\n" << listed << "\n" << journey.keepScreen("listed");
    for (const std::string& file : files) {
        const std::string line = file + ": the file does not exist.";
        EXPECT_EQ(listed.find(line), listed.rfind(line)) << "named more than once:\n" << listed;
    }
    EXPECT_EQ(2u, journey.display.windows().size()) << journey.keepScreen("messages");
    ASSERT_TRUE(journey.dismiss(message)) << journey.keepScreen("stayed");
}

// The program's own promptness towards a start that the running program
// does not answer: the reply is waited for 5 s, and the start then loads the
// toolkit to say so, on a busy machine; once that is dismissed it ends.
constexpr int notAnsweringSayingSeconds = 20;
constexpr int notAnsweringEndSeconds = 20;

// Starts the program with each list of arguments at once against a running
// program that does not answer: each start says so in a message of its own,
// opens no window of its own, and ends with status 0 once its message is
// dismissed.
void expectToldNotAnswering(Journey& journey, const std::vector<std::vector<std::string>>& argumentLists)
{
    std::vector<std::unique_ptr<JourneyProcess>> starts;
    for (const auto& arguments : argumentLists)
        starts.push_back(journey.start(arguments));
    std::vector<WindowId> messages(starts.size(), 0);
    const auto allSaid = [&] {
        bool all = true;
        for (std::size_t i = 0; i < starts.size(); ++i) {
            if (messages[i] == 0)
                messages[i] = journey.windowOf(
                    *starts[i], [](const std::string& title) { return title == "Vorn Player does not answer"; });
            all = all && (messages[i] != 0 || starts[i]->hasEnded());
        }
        return all;
    };
    // One start is held to the program's promptness; a batch loads a toolkit
    // for each start at once, which takes what the machine needs.
    VornTest::waitUntil(allSaid,
                        argumentLists.size() == 1 ? notAnsweringSayingSeconds : VornTest::machineWaitSeconds());
    for (std::size_t i = 0; i < starts.size(); ++i) {
        SCOPED_TRACE("start " + std::to_string(i + 1) + " of " + std::to_string(starts.size()));
        ASSERT_NE(0u, messages[i]) << "nothing said (" << starts[i]->ending() << "); see "
                                   << journey.keepScreen("nothing-said") << "\n" << starts[i]->log();
        EXPECT_EQ(0u, journey.mainWindowOf(*starts[i])) << journey.keepScreen("own-window");
    }
    // The messages lie on top of each other: a person dismisses the one on
    // top, the active one, and the next one becomes active.
    for (std::size_t left = starts.size(); left > 0; --left) {
        std::size_t top = starts.size();
        VornTest::waitUntil([&] {
            const WindowId active = journey.display.activeWindow();
            for (top = 0; top < starts.size() && (active == 0 || messages[top] != active); ++top) {
            }
            return top < starts.size();
        }, 30);
        ASSERT_LT(top, starts.size()) << "no message active; see " << journey.keepScreen("none-active");
        ASSERT_TRUE(journey.input.focus(messages[top])) << journey.keepScreen("no-focus");
        journey.input.press("Return");
        // A message that maps late on a busy machine may take the keyboard
        // from the one that was on top: whichever the key reached goes.
        std::size_t gone = starts.size();
        VornTest::waitUntil([&] {
            for (gone = 0; gone < starts.size() && (messages[gone] == 0 || journey.display.isListed(messages[gone]));
                 ++gone) {
            }
            return gone < starts.size();
        });
        ASSERT_LT(gone, starts.size()) << "no message went; see " << journey.keepScreen("stayed");
        JourneyProcess& start = *starts[gone];
        messages[gone] = 0;
        EXPECT_TRUE(start.waitForExit(notAnsweringEndSeconds)) << "still running; see " << journey.keepScreen("still-running");
        EXPECT_EQ(0, start.exitStatus()) << start.ending() << "\n" << start.log();
    }
}

// Files outside the profile that are not there, as a file manager names
// files that went meanwhile.
std::vector<std::string> goneFiles(const Journey& journey, int count)
{
    std::vector<std::string> files;
    for (int i = 0; i < count; ++i)
        files.push_back(journey.profile.outside("gone-" + std::to_string(i) + ".mp4"));
    return files;
}

// What a batch of starts took: the seconds from the first start to the last
// end, and the processor seconds they used together.
struct StartsTaken {
    double wallSeconds = 0;
    double processorSeconds = 0;
};

// Starts the program once for each file, all at once, as a file manager
// opening them does; each start must hand its file over and end with
// status 0.
StartsTaken handOverAtOnce(Journey& journey, const std::vector<std::string>& files)
{
    const auto begun = std::chrono::steady_clock::now();
    std::vector<std::unique_ptr<JourneyProcess>> starts;
    for (const std::string& file : files)
        starts.push_back(journey.start({file}));
    const auto allEnded = [&] {
        for (auto& start : starts) {
            if (!start->hasEnded())
                return false;
        }
        return true;
    };
    const bool ended = VornTest::waitUntil(allEnded, 180);
    StartsTaken taken;
    taken.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    EXPECT_TRUE(ended) << "second starts still running after " << taken.wallSeconds << " s";
    for (auto& start : starts) {
        if (start->hasEnded()) {
            EXPECT_EQ(0, start->exitStatus()) << start->ending() << "\n" << start->log();
            taken.processorSeconds += start->processorSeconds();
        }
    }
    return taken;
}

class SecondStart : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(JourneyService::sampleLibraryMade());
        ASSERT_EQ("", journey.service.signIn(journey.profile));
    }

    Journey journey;
};

TEST_F(SecondStart, HandsTheFileToTheRunningProgramAndEndsWithStatusZero)
{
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

TEST_F(SecondStart, TwentyFilmsHandedOverAtOnceArePlayedWithoutACrash)
{
    const WindowId window = journey.startToLibrary();
    ASSERT_NE(0u, window);

    // Each start with a copy of its own, as a file manager opens 20 files.
    const std::string film = journey.filmToOpen();
    std::vector<std::string> films;
    for (int i = 0; i < 20; ++i) {
        const std::string folder = journey.profile.outside("films " + std::to_string(i));
        Poco::File(folder).createDirectories();
        Poco::File(film).copyTo(folder);
        films.push_back(folder + "/" + Poco::Path(film).getFileName());
    }
    ASSERT_NO_FATAL_FAILURE(handOverAtOnce(journey, films));

    EXPECT_TRUE(journey.waitForFilmPlaying()) << journey.keepScreen("not-playing") << "\n"
                                              << journey.program->ending() << "\n" << journey.program->log();
    ASSERT_FALSE(journey.program->hasEnded()) << journey.program->ending() << "\n" << journey.crashReports()
                                              << "\n" << journey.program->log();
    ASSERT_TRUE(journey.quitThroughWindowManager(journey.waitForMainWindow()))
        << journey.keepScreen("no-quit") << "\n" << journey.program->log();
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
    EXPECT_FALSE(Poco::File(journey.profile.dataFolder() + "/CrashMarker").exists()) << journey.crashReports();
}

// A start handed to a program that is stopped (SIGSTOP), as a wedged one
// does not answer either: it says so within seconds and ends. After SIGCONT
// the program takes each file up once: the film plays, and a file that is
// not there is named once, not once for each time a start asked again.
TEST_F(SecondStart, AStartThatTheProgramDoesNotAnswerSaysSoAndTheFileIsTakenUpOnce)
{
    const WindowId window = journey.startToLibrary();
    ASSERT_NE(0u, window);
    const std::string gone = goneFiles(journey, 1).front();

    journey.program->signal(SIGSTOP);
    for (const std::string& file : {journey.filmToOpen(), gone}) {
        SCOPED_TRACE(file);
        ASSERT_NO_FATAL_FAILURE(expectToldNotAnswering(journey, {{file}}));
    }
    journey.program->signal(SIGCONT);

    // A start that is answered: by then the program has taken up what the
    // earlier ones left it.
    const std::string answered = journey.profile.outside("answered.mp4");
    auto marker = journey.start({answered});
    ASSERT_TRUE(marker->waitForExit(notAnsweringEndSeconds)) << "the answered start did not end";
    EXPECT_EQ(0, marker->exitStatus()) << marker->ending() << "\n" << marker->log();
    EXPECT_TRUE(journey.waitForFilmPlaying()) << journey.keepScreen("not-opened") << "\n" << journey.program->log();
    ASSERT_NO_FATAL_FAILURE(expectAllToldInOneMessage(journey, {gone, answered}));

    ASSERT_TRUE(journey.quitThroughWindowManager(window)) << journey.keepScreen("no-quit") << "\n" << journey.program->log();
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
}

// A plain start (no file) against a stopped program says that it does not
// answer as a start with a file does, and ends once that is dismissed; after
// SIGCONT a plain start is answered and ends without a window.
TEST_F(SecondStart, APlainStartThatTheProgramDoesNotAnswerSaysSo)
{
    const WindowId window = journey.startToLibrary();
    ASSERT_NE(0u, window);

    journey.program->signal(SIGSTOP);
    ASSERT_NO_FATAL_FAILURE(expectToldNotAnswering(journey, {{}}));
    journey.program->signal(SIGCONT);

    auto answered = journey.start();
    ASSERT_TRUE(answered->waitForExit(notAnsweringEndSeconds)) << "the answered start did not end; see "
                                                    << journey.keepScreen("answered-running");
    EXPECT_EQ(0, answered->exitStatus()) << answered->ending() << "\n" << answered->log();
    EXPECT_EQ(1u, journey.display.windows().size()) << journey.keepScreen("windows");

    ASSERT_TRUE(journey.quitThroughWindowManager(window)) << journey.keepScreen("no-quit") << "\n" << journey.program->log();
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
}

// More starts at once against a stopped program than its queue of
// connections holds: those that find no room say so as well, rather than
// wait for the program in silence.
TEST_F(SecondStart, MoreStartsThanTheStoppedProgramTakesAllSaySo)
{
    const WindowId window = journey.startToLibrary();
    ASSERT_NE(0u, window);

    std::vector<std::vector<std::string>> starts;
    for (const std::string& file : goneFiles(journey, 20))
        starts.push_back({file});
    journey.program->signal(SIGSTOP);
    ASSERT_NO_FATAL_FAILURE(expectToldNotAnswering(journey, starts));
    journey.program->signal(SIGCONT);

    ASSERT_TRUE(journey.quitThroughWindowManager(window)) << journey.keepScreen("no-quit") << "\n" << journey.program->log();
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
}

TEST_F(SecondStart, ManyFilesHandedOverAtOnceAreAllToldInOneMessage)
{
    const WindowId window = journey.startToLibrary();
    ASSERT_NE(0u, window);

    const std::vector<std::string> files = goneFiles(journey, 20);
    ASSERT_NO_FATAL_FAILURE(handOverAtOnce(journey, files));

    ASSERT_NO_FATAL_FAILURE(expectAllToldInOneMessage(journey, files));
    ASSERT_TRUE(journey.quitThroughWindowManager(window)) << journey.keepScreen("no-quit") << "\n" << journey.program->log();
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
}

TEST_F(SecondStart, TwoHundredStartsAtOnceEndWithinSecondsAndAreAllTold)
{
    const WindowId window = journey.startToLibrary();
    ASSERT_NE(0u, window);

    // A start that hands its file over loads no more than it needs for that.
    // Starts that loaded the whole window program used half a second of
    // processor time each, 100 s for the 200, and missed this bound by far.
    // The bound is on processor time: how long they take on the clock
    // depends on what else the machine runs.
    constexpr double boundProcessorSeconds = 30;
    const std::vector<std::string> files = goneFiles(journey, 200);
    const StartsTaken taken = handOverAtOnce(journey, files);
    EXPECT_LT(taken.processorSeconds, boundProcessorSeconds)
        << "200 second starts used " << taken.processorSeconds << " s of processor time";
    std::cout << "200 second starts at once ended within " << taken.wallSeconds << " s and used "
              << taken.processorSeconds << " s of processor time" << std::endl;

    ASSERT_NO_FATAL_FAILURE(expectAllToldInOneMessage(journey, files));
    ASSERT_TRUE(journey.quitThroughWindowManager(window)) << journey.keepScreen("no-quit") << "\n" << journey.program->log();
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
}

TEST_F(SecondStart, TwentyStartsAtOnceWithoutARunningProgramOpenOneWindowAndTellEveryFile)
{
    // Twenty files opened at once while the program does not run: one start
    // becomes the program, the others hand their files to it, even before
    // it listens.
    const std::vector<std::string> files = goneFiles(journey, 20);
    std::vector<std::unique_ptr<JourneyProcess>> starts;
    for (const std::string& file : files)
        starts.push_back(journey.start({file}));
    const WindowId window = journey.waitForMainWindow();
    ASSERT_NE(0u, window) << journey.keepScreen("no-window");
    ASSERT_TRUE(VornTest::waitUntil([&] {
        int running = 0;
        for (auto& start : starts)
            running += !start->hasEnded();
        return running == 1;
    }, 120)) << "not one program ran on";
    for (auto& start : starts) {
        if (start->hasEnded()) {
            EXPECT_EQ(0, start->exitStatus()) << start->ending() << "\n" << start->log();
        } else {
            journey.program = std::move(start);
        }
    }
    ASSERT_NE(nullptr, journey.program);

    ASSERT_NO_FATAL_FAILURE(expectAllToldInOneMessage(journey, files));
    ASSERT_TRUE(journey.quitThroughWindowManager(window)) << journey.keepScreen("no-quit") << "\n" << journey.program->log();
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
}

TEST_F(SecondStart, FilesHandedOverWhileTheFirstStartWaitsAreAllTold)
{
    // A crash of the run before: the next start shows its prompt before the
    // main window and the library, and second starts hand over to it
    // meanwhile.
    const WindowId crashed = journey.startToLibrary();
    ASSERT_NE(0u, crashed);
    journey.program->signal(SIGSEGV);
    ASSERT_TRUE(journey.program->waitForExit());

    const std::vector<std::string> files = goneFiles(journey, 8);
    journey.program = journey.start({files.front()});
    const WindowId prompt = journey.display.waitForWindow(
        [](const std::string& title) { return Poco::endsWith(title, std::string("Error")); });
    ASSERT_NE(0u, prompt) << "no crash prompt; see " << journey.keepScreen("no-prompt") << "\n"
                          << journey.program->ending() << "\n" << journey.program->log();
    ASSERT_NO_FATAL_FAILURE(handOverAtOnce(journey, {files.begin() + 1, files.end()}));

    // "Contact Support", the prompt's default button, then Cancel on the
    // support request: the start goes on to the main window and the library.
    ASSERT_TRUE(journey.input.focus(prompt));
    journey.input.press("Return");
    const WindowId request = journey.display.waitForTitle("Contact Support");
    ASSERT_NE(0u, request) << journey.keepScreen("no-request") << "\n" << journey.program->log();
    ASSERT_TRUE(journey.input.focus(request));
    journey.input.press("Escape");
    const WindowId window = journey.waitForMainWindow();
    ASSERT_NE(0u, window) << journey.keepScreen("no-window") << "\n" << journey.program->log();

    ASSERT_NO_FATAL_FAILURE(expectAllToldInOneMessage(journey, files));
    ASSERT_TRUE(journey.quitThroughWindowManager(window)) << journey.keepScreen("no-quit") << "\n" << journey.program->log();
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
}

} // namespace
