// A fatal signal or a terminate leaves a crash report and a marker, written
// from the handler itself, and the next start finds them once.

#include "Platform/CrashMarker.h"

#include "support/Polling.h"
#include "support/TempDir.h"

#include <Poco/File.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <ostream>
#include <string>
#include <vector>

namespace {

// How a child process ends: a signal raised, or std::terminate.
struct FatalEnd {
    const char* name;
    int signal;         // raised; 0: std::terminate is called
    int endingSignal;   // the signal that ends the child
    const char* reason; // what the report gives as the reason
};

void PrintTo(const FatalEnd& end, std::ostream* out)
{
    *out << end.name;
}

// A child process that armed the marker and caught the fatal ends, as the
// application does at start-up, ends the given way; returns its wait status.
int endChild(const FatalEnd& end, const std::string& folder, const std::string& marker)
{
    const pid_t child = fork();
    if (child == 0) {
        Platform::CrashMarker::arm(folder, marker, "VornPlayer", "11.8.0.11800");
        Platform::CrashMarker::catchFatalEnds();
        if (end.signal != 0)
            raise(end.signal);
        else
            std::terminate();
        _exit(4);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

class FatalEnds : public testing::TestWithParam<FatalEnd> {};

TEST_P(FatalEnds, LeaveReportAndMarkerForTheNextStart)
{
    const FatalEnd& end = GetParam();
    VornTest::TempDir dir;
    const std::string folder = dir.file("DiagnosticReports");
    const std::string marker = dir.file("CrashMarker");
    const int status = endChild(end, folder, marker);
    // The process still ends as the signal ends it.
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(end.endingSignal, WTERMSIG(status));

    const std::string report = Platform::CrashMarker::takeMarker(marker);
    ASSERT_EQ(0u, report.rfind(folder + "/VornPlayer_", 0)) << report;
    EXPECT_EQ(".crash", report.substr(report.size() - 6));
    const std::string content = VornTest::readFile(report);
    EXPECT_NE(std::string::npos, content.find("Process: VornPlayer [")) << content;
    EXPECT_NE(std::string::npos, content.find("Version: 11.8.0.11800"));
    EXPECT_NE(std::string::npos, content.find(std::string("Reason: ") + end.reason + "\n")) << content;
    EXPECT_NE(std::string::npos, content.find("Call stack:\n"));
    // More than the header: the frames of the stack follow it.
    EXPECT_GT(content.size(), content.find("Call stack:\n") + 20);
    // One report, also when a terminate ends in an abort.
    std::vector<std::string> reports;
    Poco::File(folder).list(reports);
    EXPECT_EQ(1u, reports.size());
    struct stat mode {};
    ASSERT_EQ(0, ::stat(report.c_str(), &mode));
    EXPECT_EQ(0600u, mode.st_mode & 0777);

    // Offered once: the marker is gone, the report stays for the support report.
    EXPECT_EQ("", Platform::CrashMarker::takeMarker(marker));
    EXPECT_EQ(0, ::stat(report.c_str(), &mode));
}

INSTANTIATE_TEST_SUITE_P(
    CrashMarkerTest, FatalEnds,
    testing::Values(FatalEnd{"SIGSEGV", SIGSEGV, SIGSEGV, "fatal signal SIGSEGV (segmentation fault)"},
                    FatalEnd{"SIGBUS", SIGBUS, SIGBUS, "fatal signal SIGBUS (bus error)"},
                    FatalEnd{"SIGILL", SIGILL, SIGILL, "fatal signal SIGILL (illegal instruction)"},
                    FatalEnd{"SIGFPE", SIGFPE, SIGFPE, "fatal signal SIGFPE (arithmetic exception)"},
                    FatalEnd{"SIGABRT", SIGABRT, SIGABRT, "fatal signal SIGABRT (abort)"},
                    FatalEnd{"terminate", 0, SIGABRT,
                             "std::terminate (an exception nobody caught, or a broken exception rule)"}),
    [](const testing::TestParamInfo<FatalEnd>& info) { return std::string(info.param.name); });

// A library's handler installed after ours, as a script engine installs its
// own when the web view starts: it hands a signal it does not want on to the
// handler it replaced, with the signal blocked, and returns.
struct sigaction replacedAction {};

void libraryHandler(int number, siginfo_t* info, void* context)
{
    if ((replacedAction.sa_flags & SA_SIGINFO) != 0)
        replacedAction.sa_sigaction(number, info, context);
    else if (replacedAction.sa_handler != SIG_DFL && replacedAction.sa_handler != SIG_IGN)
        replacedAction.sa_handler(number);
}

TEST(CrashMarkerTest, AFatalSignalEndsTheProcessThroughALibraryHandlerInstalledLater)
{
    VornTest::TempDir dir;
    const std::string marker = dir.file("CrashMarker");
    const pid_t child = fork();
    if (child == 0) {
        Platform::CrashMarker::arm(dir.file("DiagnosticReports"), marker, "VornPlayer", "11.8.0.11800");
        Platform::CrashMarker::catchFatalEnds();
        struct sigaction library {};
        library.sa_sigaction = libraryHandler;
        library.sa_flags = SA_SIGINFO;
        sigemptyset(&library.sa_mask);
        sigaction(SIGSEGV, &library, &replacedAction);
        raise(SIGSEGV);
        _exit(4);
    }
    int status = 0;
    const bool ended = VornTest::waitUntil([&] { return waitpid(child, &status, WNOHANG) == child; }, 30);
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    ASSERT_TRUE(ended) << "the signal was handed from handler to handler and never ended the process";
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(SIGSEGV, WTERMSIG(status));
    EXPECT_NE("", Platform::CrashMarker::takeMarker(marker));
}

TEST(CrashMarkerTest, NoMarkerWithoutACrash)
{
    VornTest::TempDir dir;
    EXPECT_EQ("", Platform::CrashMarker::takeMarker(dir.file("CrashMarker")));
}

} // namespace
