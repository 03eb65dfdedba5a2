// A fatal signal leaves a crash report and a marker, written from the
// signal handler itself, and the next start finds them once.

#include "Platform/CrashMarker.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

void writeAndDie(int)
{
    Platform::CrashMarker::writeFromSignalHandler();
    _exit(3);
}

// Crashes a child process that armed the marker and handles SIGSEGV the
// way the application's toolkit does; returns the child's exit code.
int crashChild(const std::string& folder, const std::string& marker)
{
    const pid_t child = fork();
    if (child == 0) {
        Platform::CrashMarker::arm(folder, marker, "VornPlayer", "11.8.0.11800");
        struct sigaction action {};
        action.sa_handler = writeAndDie;
        sigaction(SIGSEGV, &action, nullptr);
        raise(SIGSEGV);
        _exit(4);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CrashMarkerTest, FatalSignalLeavesReportAndMarkerForTheNextStart)
{
    VornTest::TempDir dir;
    const std::string folder = dir.file("DiagnosticReports");
    const std::string marker = dir.file("CrashMarker");
    ASSERT_EQ(3, crashChild(folder, marker));

    const std::string report = Platform::CrashMarker::takeMarker(marker);
    ASSERT_EQ(0u, report.rfind(folder + "/VornPlayer_", 0)) << report;
    EXPECT_EQ(".crash", report.substr(report.size() - 6));
    const std::string content = VornTest::readFile(report);
    EXPECT_NE(std::string::npos, content.find("Process: VornPlayer [")) << content;
    EXPECT_NE(std::string::npos, content.find("Version: 11.8.0.11800"));
    EXPECT_NE(std::string::npos, content.find("Call stack:\n"));
    // More than the header: the frames of the stack follow it.
    EXPECT_GT(content.size(), content.find("Call stack:\n") + 20);
    struct stat status {};
    ASSERT_EQ(0, ::stat(report.c_str(), &status));
    EXPECT_EQ(0600u, status.st_mode & 0777);

    // Offered once: the marker is gone, the report stays for the support report.
    EXPECT_EQ("", Platform::CrashMarker::takeMarker(marker));
    EXPECT_EQ(0, ::stat(report.c_str(), &status));
}

TEST(CrashMarkerTest, NoMarkerWithoutACrash)
{
    VornTest::TempDir dir;
    EXPECT_EQ("", Platform::CrashMarker::takeMarker(dir.file("CrashMarker")));
}

} // namespace
