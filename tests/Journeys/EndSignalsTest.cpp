// The ends a desktop session asks for: SIGTERM at logout and shutdown,
// SIGINT on Ctrl+C in a terminal, SIGHUP when the terminal goes. The
// program quits as after Account > Exit, asking nothing, whatever it does
// at the time: a download running (its chunk table written, so that the
// next start goes on from it), the question whether to quit during a
// download left open, a film playing. It ends with status 0 within seconds,
// its settings saved with the item that was selected. The display's loss
// (its X server gone, as when a remote session drops) is the same quit.

#include "Journey.h"

#include "DownloadTestHelpers.h"

#include "support/Polling.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <Poco/File.h>

#include <Poco/String.h>

#include <csignal>
#include <map>
#include <memory>
#include <sstream>

#include <unistd.h>

namespace {

using namespace VornJourney;

const std::string itemFile = "Menu Disc.vorndvd";
// The item is the first of the list, sorted by date, in the main window's
// client area.
constexpr int firstItemX = 320;
constexpr int firstItemY = 40;
// A check of the program's promptness, which keeps its tight deadline on a
// busy machine too: a quit that asks nothing ends within seconds.
constexpr int promptEndSeconds = 20;

enum class Doing { Downloading, AskingWhetherToQuit, Playing };

struct EndCase {
    const char* name;
    int signal;
    Doing doing;
};

// Whether the process has started the web view's page process: a display
// lost while it starts makes the web view end the program by itself.
bool runsWebProcess(int pid)
{
    const std::string self = std::to_string(pid);
    std::istringstream children(VornTest::readFile("/proc/" + self + "/task/" + self + "/children"));
    std::string child;
    while (children >> child) {
        const std::string comm = "/proc/" + child + "/comm";
        if (Poco::File(comm).exists() && Poco::startsWith(VornTest::readFile(comm), std::string("WebKitWebProces")))
            return true;
    }
    return false;
}

class EndSignal : public testing::TestWithParam<EndCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(JourneyService::sampleLibraryMade());
        const std::string project = journey.service.projectServing(itemFile);
        ASSERT_FALSE(project.empty());
        const std::string path = "/files/" + project + "/download";
        standIn.editAccount(
            [&](VornTest::ServiceAccount& account) { account.downloadURL = standIn.url(path.substr(1)); });
        bytes = VornTest::readFile(JourneyService::sampleFile(itemFile));
        ASSERT_EQ("", journey.service.signIn(journey.profile));
    }

    // Selects the first item and starts its download, slow enough that its
    // chunk table is not yet due for its first save (after 20 s of
    // transfer) when the first chunk is in (after some 11 s); returns the
    // data file once it holds that chunk, empty when it did not come.
    std::string startSlowDownload(WindowId window)
    {
        standIn.setFileRate(bytes.size() / 24);
        journey.input.clickIn(window, firstItemX, firstItemY);
        if (!journey.startDownloadOfSelected(window))
            return std::string();
        std::string dataFile;
        VornTest::waitUntil([&] {
            dataFile = journey.profile.downloadDataFile();
            return !dataFile.empty() && Poco::File(dataFile).getSize() > 4096 + DownloadTest::chunk + 16384;
        });
        return dataFile;
    }

    Journey journey;
    VornTest::ServiceStandIn& standIn = journey.service.standIn;
    std::string bytes;
};

TEST_P(EndSignal, QuitsAskingNothingWithStatusZeroAndLosesNothing)
{
    const EndCase& endCase = GetParam();
    WindowId window = 0;
    std::string dataFile;
    if (endCase.doing == Doing::Playing) {
        journey.program = journey.start({journey.filmToOpen()});
        ASSERT_TRUE(journey.waitForFilmPlaying()) << journey.keepScreen("not-playing") << "\n"
                                                  << journey.program->log();
    } else {
        window = journey.startToLibrary();
        ASSERT_NE(0u, window);
        dataFile = startSlowDownload(window);
        ASSERT_FALSE(dataFile.empty()) << "no download ran; see " << journey.keepScreen("no-download") << "\n"
                                       << journey.profile.contentListing() << journey.program->log();
        ASSERT_LT(DownloadTest::storedChunks(dataFile), 1) << "the chunk table was saved before the signal";
    }
    if (endCase.doing == Doing::AskingWhetherToQuit) {
        ASSERT_TRUE(journey.chooseMenu(window, "a", "x"));
        ASSERT_NE(0u, journey.waitForOtherWindow()) << "no question; see " << journey.keepScreen("no-question");
    }

    journey.program->signal(endCase.signal);
    ASSERT_TRUE(journey.program->waitForExit(promptEndSeconds))
        << "still running; see " << journey.keepScreen("still-running") << "\n" << journey.program->log();
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
    const std::string settingsFile = journey.profile.settingsFile();
    const std::string settings = Poco::File(settingsFile).exists() ? VornTest::readFile(settingsFile) : "no settings file";
    EXPECT_NE(std::string::npos, settings.find("LastItem=")) << settings;
    if (!dataFile.empty()) {
        // The pause at the end wrote the table with the chunks taken.
        EXPECT_GE(DownloadTest::storedChunks(dataFile), 1) << journey.profile.contentListing();
    }
}

// The program runs on an X server of its own, which goes once the program
// has settled: its window made, its web view's page process started, and
// the update document asked for, the last request of its start.
TEST(EndOfDisplay, QuitsAskingNothingWithStatusZeroAndItsSettingsSaved)
{
    const std::string server = "/usr/bin/Xvfb";
    if (!Poco::File(server).exists())
        GTEST_SKIP() << "no " << server << " to start an X server of the program's own";
    Journey journey;
    ASSERT_TRUE(JourneyService::sampleLibraryMade());
    ASSERT_EQ("", journey.service.signIn(journey.profile));
    // The server runs in this process's own network namespace, where the
    // displays of the tests beside it have no abstract socket: left to
    // choose a display by what it can bind (-displayfd), it took the number
    // of a display in use and removed that display's socket file, so the
    // program of the journey beside it found no display. It is given a
    // number far above those the others pick from 0 up, and one whose lock
    // is held by nobody (the server checks the lock before it touches any
    // socket).
    std::unique_ptr<JourneyProcess> display;
    int number = 600 + static_cast<int>(::getpid() % 300);
    for (const int last = number + 20; number < last; ++number) {
        if (Poco::File("/tmp/.X" + std::to_string(number) + "-lock").exists())
            continue;
        display = std::make_unique<JourneyProcess>(
            server, std::vector<std::string>{":" + std::to_string(number), "-screen", "0", "1280x1024x24", "-nolisten",
                                             "tcp", "-noreset"},
            std::map<std::string, std::string>{}, journey.profile.outside("display.log"));
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
        VornTest::waitUntil([&] { return Poco::File(socket).exists() || display->hasEnded(); });
        if (!display->hasEnded())
            break;
        display.reset();
    }
    ASSERT_TRUE(display) << "no X server started: " << VornTest::readFile(journey.profile.outside("display.log"));

    journey.program = journey.start({}, {{"DISPLAY", ":" + std::to_string(number)}});
    ASSERT_TRUE(VornTest::waitUntil([&] {
        bool askedForUpdate = false;
        for (const VornTest::StandInRequest& request : journey.service.standIn.requests())
            askedForUpdate = askedForUpdate || request.path == "/update/VornPlayer.xml";
        return askedForUpdate && runsWebProcess(journey.program->pid());
    })) << journey.program->ending() << "\n" << journey.program->log();
    display->signal(SIGTERM);
    ASSERT_TRUE(display->waitForExit());

    ASSERT_TRUE(journey.program->waitForExit(promptEndSeconds)) << "still running\n" << journey.program->log();
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log()
                                                << journey.crashReports();
    const std::string settingsFile = journey.profile.settingsFile();
    ASSERT_TRUE(Poco::File(settingsFile).exists()) << "no settings were saved";
    // The main window's own settings, written as it goes.
    EXPECT_NE(std::string::npos, VornTest::readFile(settingsFile).find("CategoryWidth="));
}

INSTANTIATE_TEST_SUITE_P(Journeys, EndSignal,
    testing::Values(EndCase{"TermWhileDownloading", SIGTERM, Doing::Downloading},
                    EndCase{"IntWhileDownloading", SIGINT, Doing::Downloading},
                    EndCase{"HupWhileDownloading", SIGHUP, Doing::Downloading},
                    EndCase{"TermWhileAskingWhetherToQuit", SIGTERM, Doing::AskingWhetherToQuit},
                    EndCase{"TermWhilePlaying", SIGTERM, Doing::Playing}),
    [](const testing::TestParamInfo<EndCase>& endCase) { return std::string(endCase.param.name); });

} // namespace
