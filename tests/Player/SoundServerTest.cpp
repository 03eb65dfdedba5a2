#include "support/Polling.h"
#include "support/SoundServer.h"
#include "support/TempDir.h"

#include <Poco/File.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sched.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Whether a server takes connections on the Unix socket at the path.
bool takesConnections(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return connected;
}

// The parent of the process whose folder in /proc is given; 0 when it has
// ended.
pid_t parentOf(const std::filesystem::path& process)
{
    std::ifstream status(process / "status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("PPid:", 0) == 0)
            return pid_t(std::stol(line.substr(5)));
    return 0;
}

} // namespace

// The player cases sound through a server of their own. A case that
// crashes must not leave it behind: it would hold the case's output open,
// and ctest would wait for that output for ever.
TEST(SoundServer, EndsWithATestProcessThatCrashes)
{
    VornTest::TempDir dir;
    const std::string told = dir.file("socket");
    const pid_t test = ::fork();
    if (test == 0) {
        VornTest::SoundServer server;
        if (server.running())
            std::ofstream(told) << server.folder();
        std::abort();
    }
    ASSERT_GT(test, 0);
    int status = 0;
    ASSERT_EQ(test, ::waitpid(test, &status, 0));
    ASSERT_TRUE(WIFSIGNALED(status));
    std::string folder;
    std::getline(std::ifstream(told), folder);
    if (folder.empty())
        GTEST_SKIP() << "no sound server could be started here";
    const std::string socket = folder + "/native";

    // The kernel ends the server as its parent dies: a matter of moments.
    EXPECT_TRUE(VornTest::waitUntil([&] { return !takesConnections(socket); }, 20))
        << "the server of the crashed case still takes connections at " << socket;
    // The crashed case could not remove its server's folder.
    Poco::File(folder).remove(true);
}

// A clocked card's server keeps ahead of a busy machine: every thread of it,
// its pipe sink's too, runs in real time, where the test may give that.
TEST(SoundServer, RunsAllItsThreadsInRealTimeWhenAsked)
{
    sched_param asked{};
    asked.sched_priority = 1;
    if (::sched_setscheduler(0, SCHED_FIFO, &asked) != 0)
        GTEST_SKIP() << "this user may not run anything in real time";
    sched_param ordinary{};
    ASSERT_EQ(0, ::sched_setscheduler(0, SCHED_OTHER, &ordinary));
    VornTest::TempDir dir;
    VornTest::SoundServer server("module-pipe-sink file=" + dir.file("card") + " sink_name=card",
                                 VornTest::SoundServer::Priority::RealTime);
    if (!server.running())
        GTEST_SKIP() << "no sound server could be started here";

    // The server is the test's child whose arguments name its private
    // folder; a helper it forks names it too.
    std::vector<std::string> tasks;
    for (const auto& process : std::filesystem::directory_iterator("/proc")) {
        std::ifstream commandLine(process.path() / "cmdline");
        const std::string arguments((std::istreambuf_iterator<char>(commandLine)), std::istreambuf_iterator<char>());
        if (arguments.find(server.folder() + "/native") == std::string::npos || parentOf(process.path()) != ::getpid())
            continue;
        for (const auto& task : std::filesystem::directory_iterator(process.path() / "task"))
            tasks.push_back(task.path().filename().string());
    }
    ASSERT_LE(2u, tasks.size()) << "the server and its sink's thread were not found";
    for (const std::string& task : tasks) {
        const int policy = ::sched_getscheduler(std::stoi(task));
        // A thread that has ended since it was listed runs by no policy.
        if (policy < 0 && errno == ESRCH)
            continue;
        EXPECT_TRUE((policy & ~SCHED_RESET_ON_FORK) == SCHED_FIFO || (policy & ~SCHED_RESET_ON_FORK) == SCHED_RR)
            << "thread " << task << " runs by policy " << policy;
    }
}
