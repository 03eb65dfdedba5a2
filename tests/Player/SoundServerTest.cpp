#include "support/Polling.h"
#include "support/SoundServer.h"
#include "support/TempDir.h"

#include <Poco/File.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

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
