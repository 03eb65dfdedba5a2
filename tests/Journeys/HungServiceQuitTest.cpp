// A quit while the service hangs: it takes connections and never answers,
// so the program's calls to it wait for their timeout. The quit (the
// window manager's close, Account > Exit) ends the program within seconds
// with status 0 all the same, the calls in flight abandoned; a start made
// as its end begins waits for it, opens its window once the first has
// ended, saying that it waits when the end takes longer, and quits as
// quickly.

#include "FileRemovalWatch.h"
#include "HungService.h"
#include "Journey.h"

#include "DownloadTestHelpers.h"

#include "support/Polling.h"

#include <gtest/gtest.h>

#include <Poco/File.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace VornJourney;

// A check of the program's promptness, which keeps its tight deadline on a
// busy machine too: a quit that abandons the calls in flight ends within
// seconds, where a call waits 60 s for its reply.
constexpr int promptEndSeconds = 20;

// Waits for the main window of the process; 0 when it did not come.
WindowId waitForMainWindowOf(const Journey& journey, const JourneyProcess& process)
{
    WindowId window = 0;
    VornTest::waitUntil([&] { return (window = journey.mainWindowOf(process)) != 0; });
    return window;
}

// Waits until the program's main window shows the items and the program
// has called the hung service; the window is 0 when it did not come.
void waitUntilCalling(Journey& journey, HungService& hung, WindowId& window)
{
    window = waitForMainWindowOf(journey, *journey.program);
    ASSERT_NE(0u, window) << "no main window (" << journey.program->ending() << "); see "
                          << journey.keepScreen("nothing-shown") << "\n" << journey.program->log();
    ASSERT_TRUE(journey.waitForCovers(window)) << journey.keepScreen("no-items") << "\n" << journey.program->log();
    ASSERT_TRUE(hung.waitForCall()) << "the program never called the service\n" << journey.program->log();
}

// Waits until the ending program has ended and fails when the start made
// meanwhile showed its main window before: the profile's library is used by
// one process at a time, and the ending one still writes it.
void expectEndBeforeWindow(Journey& journey, const JourneyProcess& start)
{
    bool openedEarly = false;
    const bool ended = VornTest::waitUntil([&] {
        // The window is looked for first: seen while the first had not
        // ended after that, it came before the end.
        const bool shown = journey.mainWindowOf(start) != 0;
        const bool firstEnded = journey.program->hasEnded();
        openedEarly = openedEarly || (shown && !firstEnded);
        return firstEnded;
    }, promptEndSeconds);
    EXPECT_TRUE(ended) << "still running; see " << journey.keepScreen("still-running") << "\n" << journey.program->log();
    EXPECT_FALSE(openedEarly) << "the start opened its window while the first one still ended\n"
                              << journey.program->log();
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
}

// The program started on a signed-in profile against the hung service.
class HungServiceEnd : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(JourneyService::sampleLibraryMade());
        ASSERT_EQ("", journey.service.signIn(journey.profile));
        journey.program = journey.start({}, hung.environment());
    }

    Journey journey;
    HungService hung;
};

class HungServiceQuit : public HungServiceEnd, public testing::WithParamInterface<QuitWay> {};

// Round after round: the program is quit while its calls hang, and a start
// is made at the moment its end begins, when it lets go of its hand-over
// socket and the window is about to go. The quit ends the program within
// seconds; the start, meeting it still ending or already gone, opens its
// window once the first has ended, and is the next round's program.
TEST_P(HungServiceQuit, EndsWithinSecondsAndAStartAsTheEndBeginsOpensItsWindowOnceTheFirstHasEnded)
{
    constexpr int rounds = 6;
    for (int round = 1; round <= rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        WindowId window = 0;
        ASSERT_NO_FATAL_FAILURE(waitUntilCalling(journey, hung, window));
        EXPECT_FALSE(journey.program->hasEnded()) << journey.program->ending() << "\n" << journey.program->log();

        FileRemovalWatch handOverSocket(journey.profile.dataFolder() + "/.VPIPC");
        ASSERT_TRUE(GetParam().quit(journey, window)) << journey.keepScreen("no-quit");
        ASSERT_TRUE(handOverSocket.wait(promptEndSeconds)) << "the end never began; see " << journey.keepScreen("no-end");
        auto next = journey.start({}, hung.environment());
        expectEndBeforeWindow(journey, *next);
        journey.program = std::move(next);
    }
    const WindowId last = waitForMainWindowOf(journey, *journey.program);
    ASSERT_NE(0u, last) << "the start during the end showed nothing (" << journey.program->ending() << "); see "
                        << journey.keepScreen("nothing-shown") << "\n" << journey.program->log();
    ASSERT_TRUE(journey.input.closeThroughWindowManager(last));
    EXPECT_TRUE(journey.program->waitForExit(promptEndSeconds))
        << "the last start still runs; see " << journey.keepScreen("last-still-running") << "\n" << journey.program->log();
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
}

INSTANTIATE_TEST_SUITE_P(Journeys, HungServiceQuit, testing::ValuesIn(quitWays()),
    [](const testing::TestParamInfo<QuitWay>& way) { return std::string(way.param.name); });

// An end that takes longer than a few seconds (here stopped by SIGSTOP once
// the window has gone, while the library ends): the start made meanwhile
// says that it waits, and opens its window once the first has ended.
TEST_F(HungServiceEnd, AStartDuringALongEndSaysThatItWaitsAndOpensItsWindowOnceTheFirstHasEnded)
{
    // The program's own promptness: a start waits 10 s without a word for
    // an end, then loads the toolkit to say so, on a busy machine.
    constexpr int sayingSeconds = 40;

    WindowId window = 0;
    ASSERT_NO_FATAL_FAILURE(waitUntilCalling(journey, hung, window));
    FileRemovalWatch handOverSocket(journey.profile.dataFolder() + "/.VPIPC");
    ASSERT_TRUE(journey.input.closeThroughWindowManager(window));
    ASSERT_TRUE(handOverSocket.wait(promptEndSeconds)) << "the end never began; see " << journey.keepScreen("no-end");
    // Held up once its window has gone, while its library ends.
    ASSERT_TRUE(VornTest::waitUntil([&] { return !journey.display.isListed(window); }, promptEndSeconds))
        << "the window stayed; see " << journey.keepScreen("window-stayed");
    journey.program->signal(SIGSTOP);
    ASSERT_FALSE(journey.program->hasEnded()) << "it ended before it could be held up";

    auto next = journey.start({}, hung.environment());
    WindowId notice = 0;
    VornTest::waitUntil([&] {
        notice = journey.windowOf(*next, [](const std::string& title) { return title == "Waiting for Vorn Player"; });
        return notice != 0 || next->hasEnded();
    }, sayingSeconds);
    journey.program->signal(SIGCONT);
    EXPECT_NE(0u, notice) << "the start said nothing (" << next->ending() << "); see "
                          << journey.keepScreen("nothing-said") << "\n" << next->log();
    expectEndBeforeWindow(journey, *next);

    journey.program = std::move(next);
    const WindowId opened = waitForMainWindowOf(journey, *journey.program);
    ASSERT_NE(0u, opened) << "no window after the wait (" << journey.program->ending() << "); see "
                          << journey.keepScreen("nothing-shown") << "\n" << journey.program->log();
    if (notice != 0) {
        EXPECT_TRUE(VornTest::waitUntil([&] { return !journey.display.isListed(notice); }))
            << "the notice stayed; see " << journey.keepScreen("notice-stayed");
    }
    ASSERT_TRUE(journey.input.closeThroughWindowManager(opened));
    EXPECT_TRUE(journey.program->waitForExit(promptEndSeconds))
        << "still running; see " << journey.keepScreen("still-running") << "\n" << journey.program->log();
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
}

// A quit while the service stalls in the middle of an answer: its head and
// the first bytes of its body came, the rest does not. Whichever kind of call it is (the
// catalogue's update, the user data, the token's renewal, a cover, a
// download), the quit (Account > Exit, the window manager's close, SIGTERM)
// ends the program within seconds with status 0, the call abandoned, and a
// download keeps the chunks it had.

enum class Call { Catalogue, UserData, Token, Cover, Download };

struct StalledCall {
    const char* name;
    Call call;
    // As the stand-in names it for stallOperation.
    const char* operation;
    // The bytes of the body that come before it stalls.
    std::size_t sentBytes;
};

// An answer's first byte comes (the user data of an account that holds
// none is no more than "[]"); of the download's range (the download asks
// for two bytes first, which come whole) two chunks.
const StalledCall stalledCalls[] = {
    {"Catalogue", Call::Catalogue, "content", 1},
    {"UserData", Call::UserData, "cloud_data", 1},
    {"Token", Call::Token, "/Token", 1},
    {"Cover", Call::Cover, "/pictures/", 1},
    {"Download", Call::Download, "/files/", 2 * DownloadTest::chunk},
};

// A way to quit, and whether it asks first whether to quit while a
// download runs.
struct StalledQuitWay {
    QuitWay way;
    bool asksDuringDownload;
};

// Account > Exit from the keyboard, the window manager's close, and the
// end a desktop session asks for, which asks nothing.
std::vector<StalledQuitWay> stalledQuitWays()
{
    std::vector<StalledQuitWay> ways;
    for (const QuitWay& way : quitWays())
        ways.push_back({way, true});
    ways.push_back({QuitWay{"SIGTERM",
                            [](Journey& journey, WindowId) {
                                journey.program->signal(SIGTERM);
                                return true;
                            }},
                    false});
    return ways;
}

// The film whose download is stalled: the first item of the list, sorted by
// date, at this point of the main window's client area.
const std::string downloadedFile = "Menu Disc.vorndvd";
constexpr int firstItemX = 320;
constexpr int firstItemY = 40;

class StalledAnswerQuit : public testing::TestWithParam<std::tuple<StalledCall, StalledQuitWay>> {};

TEST_P(StalledAnswerQuit, EndsWithinSecondsAndKeepsTheDownloadsChunks)
{
    const StalledCall& stalled = std::get<0>(GetParam());
    const StalledQuitWay& way = std::get<1>(GetParam());
    Journey journey;
    VornTest::ServiceStandIn& standIn = journey.service.standIn;
    ASSERT_TRUE(JourneyService::sampleLibraryMade());
    if (stalled.call == Call::Download) {
        const std::string project = journey.service.projectServing(downloadedFile);
        ASSERT_FALSE(project.empty());
        standIn.editAccount([&](VornTest::ServiceAccount& account) {
            account.downloadURL = standIn.url("files/" + project + "/download");
        });
    }
    if (stalled.call == Call::Token) {
        // A token that is due when the program starts: it renews it first.
        standIn.editAccount([](VornTest::ServiceAccount& account) { account.expiresIn = 30; });
    }
    ASSERT_EQ("", journey.service.signIn(journey.profile));
    standIn.stallOperation(stalled.operation, stalled.sentBytes);

    journey.program = journey.start();
    const WindowId window = journey.waitForMainWindow();
    ASSERT_NE(0u, window) << journey.program->log();
    ASSERT_TRUE(journey.waitForCovers(window)) << journey.keepScreen("no-items") << "\n" << journey.program->log();
    std::string dataFile;
    int chunksBefore = 0;
    if (stalled.call == Call::Download) {
        journey.input.clickIn(window, firstItemX, firstItemY);
        ASSERT_TRUE(journey.startDownloadOfSelected(window)) << journey.keepScreen("no-download-link");
        // Two chunks of the film have come when its answer stalls: the data
        // file holds a chunk and more.
        ASSERT_TRUE(VornTest::waitUntil([&] {
            dataFile = journey.profile.downloadDataFile();
            return standIn.heldReplies() > 0 && !dataFile.empty() &&
                   Poco::File(dataFile).getSize() > 4096 + DownloadTest::chunk + 16384;
        })) << "the download did not stall; see " << journey.keepScreen("no-stall") << "\n"
            << journey.profile.contentListing() << journey.program->log();
        chunksBefore = std::max(0, DownloadTest::storedChunks(dataFile));
    } else {
        ASSERT_TRUE(VornTest::waitUntil([&] { return standIn.heldReplies() > 0; }))
            << "no " << stalled.operation << " answer stalled; see " << journey.keepScreen("no-stall") << "\n"
            << journey.program->log();
    }

    ASSERT_TRUE(way.way.quit(journey, window)) << journey.keepScreen("no-quit");
    if (stalled.call == Call::Download && way.asksDuringDownload) {
        const WindowId question = journey.waitForOtherWindow();
        ASSERT_NE(0u, question) << "no question; see " << journey.keepScreen("no-question");
        ASSERT_TRUE(journey.input.focus(question));
        journey.input.press("alt+y");
    }
    EXPECT_TRUE(journey.program->waitForExit(promptEndSeconds))
        << "still running; see " << journey.keepScreen("still-running") << "\n" << journey.program->log();
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
    if (!dataFile.empty()) {
        // The pause at the end wrote the table with the chunks taken.
        EXPECT_GE(DownloadTest::storedChunks(dataFile), std::max(1, chunksBefore)) << journey.profile.contentListing();
    }
}

INSTANTIATE_TEST_SUITE_P(Journeys, StalledAnswerQuit,
    testing::Combine(testing::ValuesIn(stalledCalls), testing::ValuesIn(stalledQuitWays())),
    [](const testing::TestParamInfo<std::tuple<StalledCall, StalledQuitWay>>& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).way.name;
    });

} // namespace
