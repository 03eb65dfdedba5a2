// The application as a single instance: a second start hands its command
// line to the running one over the local IPC and ends without a window.

#include "AppRun.h"

#include "Frames/VornMoviesContentList.h"
#include "Shell/VornMoviesApp.h"

#include "Platform/LocalMessageClient.h"
#include "support/Polling.h"

#include "manager/ContentManager.h"

#include <Poco/File.h>
#include <Poco/Process.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

using VornTest::AppRun;

TEST(SecondInstance, HandsDiscPathAndFileToTheRunningInstanceAndEnds)
{
    AppRun run;
    run.setUnreachableService();
    ASSERT_TRUE(run.start());
    VornMoviesContentList* frame = run.frame();
    ASSERT_NE(nullptr, frame);
    ASSERT_TRUE(run.runUntil([&] { return frame->IsEnabled(); }));

    // A folder with a meta file and a film file, as another instance hands
    // them over.
    const std::string disc = run.dir.file("Vorn Disc");
    Poco::File(disc).createDirectories();
    std::ofstream(disc + "/film.mp4") << "a film";
    std::ofstream(disc + "/film.vrxi") << "<MetaVornDVD><VornUrl>film.mp4</VornUrl></MetaVornDVD>";
    Poco::File(run.dir.file("films")).createDirectories();
    const std::string file = run.dir.file("films/a;b.mp4");
    std::ofstream(file) << "another film";

    // A second start ends at once, without a window of its own (it would
    // still be running with one), and with success: it did its job.
    EXPECT_EQ(run.runSecondInstance({"-contentdisc", disc, "-a", "export", file}), 0);

    // Both requests reach this instance's main window: the disc's film and
    // the file join the library, and the file's export starts.
    Zida::ContentManager& manager = run.app().m_contentManager;
    EXPECT_TRUE(run.runUntil([&] {
        return manager.findItem(disc + "/film.mp4") != nullptr &&
               run.log->contains(wxLOG_Debug, "Starting \"export\" on a;b");
    }));
    EXPECT_NE(nullptr, manager.findItem(file));
    // An action the main window does not know is not taken from another process.
    run.log->messages.clear();
    EXPECT_EQ(run.runSecondInstance({"-a", "format", "/films/c.mp4"}), 0);
    EXPECT_TRUE(run.runUntil(
        [&] { return run.log->contains(wxLOG_Debug, "Refused a request of another instance on \"LocalFileAction\""); },
        30));
    ASSERT_TRUE(run.runQueuedEvents());
    EXPECT_FALSE(run.log->contains(wxLOG_Error, "/films/c.mp4"));

    EXPECT_TRUE(run.quit());
}

// Whether the process has ended; reaps it when it has.
bool ended(Poco::ProcessHandle& process, int& exitCode)
{
    int status = 0;
    if (::waitpid(process.id(), &status, WNOHANG) != process.id())
        return false;
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}

TEST(SecondInstance, ARelaunchAfterAnUpdateTakesOverOnceTheOldProcessHasEnded)
{
    AppRun run;
    run.setUnreachableService();
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.runUntil([&] { return run.frame() && run.frame()->IsEnabled(); }));

    // The updater's relaunch starts in full beside the running instance.
    Poco::ProcessHandle relaunched = Poco::Process::launch(VORN_PLAYER_PROGRAM, {"--softwareupdate_restart"});
    int exitCode = 0;
    EXPECT_FALSE(run.runUntil([&] { return ended(relaunched, exitCode); }, 3)) << "it ended with " << exitCode;

    // The old instance ends; the new one holds lock and socket from then on.
    const std::string socket = run.dataDir() + "/.VPIPC";
    ASSERT_TRUE(run.quit());
    EXPECT_TRUE(VornTest::waitUntil([&] {
        Platform::LocalMessage probe;
        probe.topic = "Probe";
        return Platform::sendLocalMessage(socket, probe) == Platform::LocalReply::Refused;
    }, 30)) << "nobody serves the socket";

    // A later start finds it running, hands its request over and ends.
    Poco::ProcessHandle later = Poco::Process::launch(VORN_PLAYER_PROGRAM, {"-contentdisc", "/media/disc"});
    int laterExit = -1;
    const bool laterEnded = VornTest::waitUntil([&] { return ended(later, laterExit); }, 30);
    EXPECT_TRUE(laterEnded) << "a later start ran beside the relaunched instance";
    EXPECT_EQ(laterExit, 0);
    if (!laterEnded) {
        Poco::Process::kill(later);
        ::waitpid(later.id(), nullptr, 0);
    }

    EXPECT_FALSE(ended(relaunched, exitCode)) << "the relaunched instance ended with " << exitCode;
    Poco::Process::kill(relaunched);
    ::waitpid(relaunched.id(), nullptr, 0);
}

} // namespace
