/*
 * Kills a downloading child process with SIGKILL at five different moments, then checks that a
 * last, undisturbed run completes the file with its bytes intact. A rate-limited server holds the
 * known content, and the children share one target path, so each run after the first starts from
 * what the killed one left on disk. The parent finally opens the result itself and compares both
 * the bytes and the stored chunk checksums with the served content.
 */
#include "DownloadTestHelpers.h"
#include "support/range/RangeServer.h"
#include "support/range/ServedContent.h"
#include "support/TempDir.h"

#include "files/Download.h"

#include <Poco/File.h>
#include <Poco/Thread.h>

#include <gtest/gtest.h>

#include <zlib.h>

#include <fcntl.h>
#include <functional>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace DownloadTest;
using namespace VornTest;
using Zida::Download;

namespace {

// Starts the downloading child process (tests/EmbeddedRZK/download_child).
pid_t spawnChild(const std::string& url, const std::string& path)
{
    // The strings are built before fork, because the child of a multithreaded process may only
    // make async-signal-safe calls until it execs. They are local copies since execv wants
    // non-const char pointers.
    std::string program = VORN_DOWNLOAD_CHILD;
    std::string urlArgument = url;
    std::string pathArgument = path;
    char* arguments[] = {&program[0], &urlArgument[0], &pathArgument[0], nullptr};
    const pid_t pid = fork();
    if (pid == 0) {
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        execv(program.c_str(), arguments);
        // _exit skips the exit handlers and stream buffers inherited from the test process. The
        // 127 makes a child that could not start fail the exit code checks.
        _exit(127);
    }
    return pid;
}

int waitForExit(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

} // namespace

TEST(DownloadKill, AProcessKilledAtAnyPointLosesNoByte)
{
    // The extra 1234 bytes give the download a short last chunk. The byte-counting kill points
    // below need 1.5 + 3 + 2.5, about 7 chunks, so 12 leave data for each of them to wait on.
    const auto content = std::make_shared<ServedContent>(12 * chunk + 1234);
    RangeServer server(content);
    server.bytesPerSecond = 6 * 1024 * 1024;
    VornTest::TempDir dir;
    const std::string path = dir.file("Killed.zip");
    const std::string dataFile = path + ".dlcache";

    // Each entry is a factory: the outer call, made just before the child starts, records the
    // bytes sent so far, and the returned predicate is polled against that baseline.
    const std::vector<std::function<std::function<bool()>()>> killPoints = {
        // While the resume information is first written.
        [&] { return [&] { return Poco::File(dataFile + ".tmp").exists() || Poco::File(dataFile).exists(); }; },
        // In the middle of chunks, before and after a saved table.
        [&] {
            const Poco::UInt64 from = server.bytesSent();
            // The baseline is captured by value because the outer lambda has returned by the time
            // this one runs.
            return [&, from] { return server.bytesSent() >= from + 3 * Poco::UInt64(chunk) / 2; };
        },
        [&] {
            const Poco::UInt64 from = server.bytesSent();
            return [&, from] { return server.bytesSent() >= from + 3 * Poco::UInt64(chunk) + 4096; };
        },
        // While it starts again and probes.
        [&] { return [] { return true; }; },
        [&] {
            const Poco::UInt64 from = server.bytesSent();
            return [&, from] { return server.bytesSent() >= from + 5 * Poco::UInt64(chunk) / 2; };
        },
    };
    for (const auto& point : killPoints) {
        const auto reached = point();
        const pid_t child = spawnChild(server.url(), path);
        ASSERT_GT(child, 0);
        EXPECT_TRUE(waitUntil(reached, 60));
        kill(child, SIGKILL);
        const int status = waitForExit(child);
        // The child may finish before the signal reaches it, so a clean exit counts as well. Any
        // other exit code is a failure of the download itself.
        EXPECT_TRUE(WIFSIGNALED(status) || WEXITSTATUS(status) == 0);
    }

    server.bytesPerSecond = 0;
    const pid_t last = spawnChild(server.url(), path);
    const int status = waitForExit(last);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    Download finished(Zida::URI(), path, "");
    ASSERT_EQ(finished.getStatus(), Download::STATUS_FINISHED);
    EXPECT_EQ(finished.getContentId(), "KILLED-1");
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing megabytes of binary content.
    EXPECT_TRUE(readThroughStream(finished, 0, static_cast<std::size_t>(content->size())) == content->all());
    for (const auto& stored : finished.getChunks()) {
        // The checksum is computed from the served content and not from the file, so a wrong table
        // cannot agree with equally wrong data.
        const std::string bytes = content->bytes(stored.offset, static_cast<std::size_t>(stored.size));
        const auto crc = static_cast<Poco::UInt32>(
            crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
        EXPECT_EQ(stored.crc, crc) << "chunk at " << stored.offset;
    }
}
