// A crash leaves a marker and a report where the support report finds crash
// reports; the next start offers the report once.

#include "AppRun.h"

#include "Frames/VornMoviesContentList.h"
#include "SysInfoReportGenerator.h"
#include "VornMoviesApp.h"

#include <Poco/File.h>

#include <gtest/gtest.h>

#include <wx/filename.h>

#include <fstream>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using VornTest::AppRun;

TEST(CrashReportTest, TheNextStartOffersTheCrashReportOnce)
{
    AppRun run;
    const std::string reports = run.dataDir() + "/DiagnosticReports";
    Poco::File(reports).createDirectories();
    const std::string report = reports + "/VornPlayer_1700000000_42.crash";
    std::ofstream(report) << "Process: VornPlayer [42]\n";
    std::ofstream(run.dataDir() + "/CrashMarker") << report;

    run.setUnreachableService();
    VornTest::CancelEveryDialog hook;
    hook.Register();
    ASSERT_TRUE(run.start());
    hook.Unregister();

    ASSERT_EQ(1u, hook.messages.size());
    const wxString& prompt = hook.messages[0];
    EXPECT_TRUE(prompt.StartsWith("A fatal error has occured.\n\nVorn Player ended unexpectedly")) << prompt;
    EXPECT_TRUE(prompt.Contains(wxString::FromUTF8(report))) << prompt;
    EXPECT_TRUE(prompt.EndsWith("Do you wish to save a support report?")) << prompt;
    // Offered once; the report stays for the support report.
    EXPECT_FALSE(Poco::File(run.dataDir() + "/CrashMarker").exists());
    EXPECT_TRUE(Poco::File(report).exists());
    EXPECT_TRUE(run.quit());
}

TEST(CrashReportTest, AFatalSignalWritesTheReportWhereTheSupportReportReadsIt)
{
    AppRun run;
    run.setUnreachableService();
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.runUntil([&] { return run.frame()->IsEnabled(); }));

    // A crash in a copy of the process: the toolkit's fatal-signal handler
    // hands it to the application object, and the process ends.
    const pid_t child = fork();
    if (child == 0) {
        raise(SIGSEGV);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFSIGNALED(status));

    std::ifstream marker(run.dataDir() + "/CrashMarker");
    std::string report;
    std::getline(marker, report);
    const wxFileName written(wxString::FromUTF8(report));
    EXPECT_EQ(SysInfoReportGenerator::GetCrashReportDir(), written.GetPath());
    EXPECT_TRUE(written.GetFullName().Matches("VornPlayer_*.crash")) << report;
    EXPECT_TRUE(written.FileExists());
    EXPECT_TRUE(run.quit());
}

} // namespace
