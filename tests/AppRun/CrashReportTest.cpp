// A crash leaves a marker and a report where the support report finds crash
// reports; the next start offers the report once.

#include "AppRun.h"

#include "Frames/VPSupportRequestDialog.h"
#include "Frames/VornMoviesContentList.h"
#include "Platform/CrashMarker.h"
#include "Shell/SysInfoReportGenerator.h"
#include "Shell/VornMoviesApp.h"
#include "support/Polling.h"
#include "support/service/ServiceStandIn.h"

#include <Poco/File.h>
#include <Poco/Process.h>

#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <gtk/gtk.h>

#include <exception>
#include <fstream>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using VornTest::AppRun;

// Answers the fatal-error prompt with "Contact Support" (or the answer
// given: wxID_CANCEL is "Quit") and notes the support request that follows;
// it cancels every other dialog.
class ContactSupportAnswer : public wxModalDialogHook {
public:
    explicit ContactSupportAnswer(int promptAnswer = wxID_OK) : answer(promptAnswer) { Register(); }
    ~ContactSupportAnswer() override { Unregister(); }

    int Enter(wxDialog* dialog) override
    {
        auto* box = dynamic_cast<wxMessageDialogBase*>(dialog);
        if (box != nullptr && box->GetMessage().StartsWith("A fatal error has occured.")) {
            if (atPrompt)
                atPrompt();
            prompts.push_back(box->GetMessage());
            okLabels.push_back(box->GetOKLabel());
            windowsAtPrompt.push_back(wxGetApp().GetMainFrame());
            return answer;
        }
        if (auto* request = dynamic_cast<VPSupportRequestDialog*>(dialog)) {
            requestTexts.push_back(request->m_messageText->GetValue());
            requestParents.push_back(request->GetParent());
            crashReport = request->m_createCrashReport;
        }
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}

    std::vector<wxString> prompts;
    std::vector<wxString> okLabels;
    std::vector<wxString> requestTexts;
    std::vector<wxWindow*> requestParents;
    // The main window as each prompt was shown.
    std::vector<wxWindow*> windowsAtPrompt;
    bool crashReport = true;
    // Runs while the prompt waits for its answer.
    std::function<void()> atPrompt;

private:
    int answer;
};

// The window manager's close request, as GTK hands it to the window when
// its close button is clicked.
void closeThroughWindowManager(wxWindow& window)
{
    GdkEvent* request = gdk_event_new(GDK_DELETE);
    request->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window.GetHandle())));
    request->any.send_event = TRUE;
    gtk_main_do_event(request);
    gdk_event_free(request);
}

// Closes the main window through the window manager at the first event
// handled once `started` holds and the window is disabled with the busy
// cursor, as while an item prepares: its statuses are still on their way.
class CloseOnceDisabled : public wxEventFilter {
public:
    explicit CloseOnceDisabled(std::function<bool()> started) : m_started(std::move(started))
    {
        wxEvtHandler::AddFilter(this);
    }
    ~CloseOnceDisabled() override { wxEvtHandler::RemoveFilter(this); }

    int FilterEvent(wxEvent&) override
    {
        VornMoviesContentList* frame = wxGetApp().GetMainFrame();
        if (!sent && frame != nullptr && !frame->IsEnabled() && wxIsBusy() && m_started()) {
            sent = true;
            closeThroughWindowManager(*frame);
        }
        return Event_Skip;
    }

    bool sent = false;

private:
    std::function<bool()> m_started;
};

// A marker and its report, as a crash of the last run leaves them; returns
// the report's path.
std::string leaveCrashOfLastRun(const AppRun& run)
{
    const std::string reports = run.dataDir() + "/DiagnosticReports";
    Poco::File(reports).createDirectories();
    const std::string report = reports + "/VornPlayer_1700000000_42.crash";
    std::ofstream(report) << "Process: VornPlayer [42]\n";
    std::ofstream(run.dataDir() + "/CrashMarker") << report;
    return report;
}

// While the start asks where the lost content folder went, a crash of this
// run on another thread leaves its report and marker as the handler writes
// them; the start is held there, as a busy machine can hold it anywhere
// between its handlers' installation and its crash prompt. The question is
// then answered with the default folder.
class CrashWhileTheStartAsks : public wxModalDialogHook {
public:
    CrashWhileTheStartAsks() { Register(); }
    ~CrashWhileTheStartAsks() override { Unregister(); }

    int Enter(wxDialog* dialog) override
    {
        auto* box = dynamic_cast<wxMessageDialogBase*>(dialog);
        if (box == nullptr || !box->GetMessage().StartsWith("The setting that names your content folder was lost"))
            return wxID_NONE;
        std::thread crash(
            [] { Platform::CrashMarker::writeFromSignalHandler("fatal signal SIGSEGV (segmentation fault)"); });
        crash.join();
        crashed = true;
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}

    bool crashed = false;
};

// The run's own crash is the next start's to offer: the start that crashed
// neither offers it nor takes its marker away.
TEST(CrashReportTest, ACrashDuringTheStartIsLeftForTheNextStart)
{
    AppRun run;
    run.setUnreachableService();
    const std::string used = run.dir.file("Films") + "/";
    Poco::File(used).createDirectories();
    std::ofstream(used + "Test Pattern.vornmobile") << "an archive";
    Poco::File(run.dataDir()).createDirectories();
    std::ofstream(run.dataDir() + "/ContentFolder") << used << "\n";
    std::ofstream(run.configFile()) << "ReleaseChannel=beta\n";
    ContactSupportAnswer answer;
    CrashWhileTheStartAsks crash;
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(crash.crashed) << "the start did not ask for the lost folder";

    EXPECT_TRUE(answer.prompts.empty()) << answer.prompts[0];
    std::ifstream marker(run.dataDir() + "/CrashMarker");
    std::string report;
    std::getline(marker, report);
    ASSERT_FALSE(report.empty()) << "no marker";
    EXPECT_TRUE(wxFileName(wxString::FromUTF8(report))
                    .GetFullName()
                    .Matches(wxString::Format("VornPlayer_*_%d.crash", static_cast<int>(getpid()))))
        << report;
    EXPECT_TRUE(Poco::File(report).exists()) << report;
    EXPECT_TRUE(run.quit());
}

TEST(CrashReportTest, TheNextStartOffersASupportRequestOnce)
{
    AppRun run;
    const std::string report = leaveCrashOfLastRun(run);

    VornTest::ServiceStandIn standIn;
    run.setService(standIn.baseURL(), standIn.tokenURL());
    ContactSupportAnswer answer;
    ASSERT_TRUE(run.start());

    ASSERT_EQ(1u, answer.prompts.size());
    const wxString& prompt = answer.prompts[0];
    EXPECT_TRUE(prompt.StartsWith("A fatal error has occured.\n\nVorn Player ended unexpectedly")) << prompt;
    EXPECT_TRUE(prompt.Contains(wxString::FromUTF8(report))) << prompt;
    EXPECT_TRUE(prompt.EndsWith("Do you wish to contact support?")) << prompt;
    EXPECT_EQ("Contact Support", answer.okLabels[0]);
    // The request, without a parent, already says what happened; the crash
    // report of that run goes with the support report as it is.
    ASSERT_EQ(1u, answer.requestTexts.size());
    EXPECT_EQ(nullptr, answer.requestParents[0]);
    EXPECT_TRUE(answer.requestTexts[0].StartsWith("Application stopped because of an unexpected error:\n"
                                                  "Vorn Player ended unexpectedly"))
        << answer.requestTexts[0];
    EXPECT_FALSE(answer.crashReport);
    // Offered once; the report stays for the support report.
    EXPECT_FALSE(Poco::File(run.dataDir() + "/CrashMarker").exists());
    EXPECT_TRUE(Poco::File(report).exists());
    EXPECT_TRUE(run.quit());
}

TEST(CrashReportTest, AStartWithAFileAfterACrashPromptsFirstAndThenOpensTheFile)
{
    AppRun run;
    leaveCrashOfLastRun(run);
    Poco::File(run.dir.file("films")).createDirectories();
    const std::string file = run.dir.file("films/a.mp4");
    std::ofstream(file) << "a film";
    run.setArguments({"-a", "export", file});
    run.setUnreachableService();
    ContactSupportAnswer answer;
    ASSERT_TRUE(run.start());

    // Nothing of the start's request ran behind the prompt: there was no
    // main window yet to run it.
    ASSERT_EQ(1u, answer.prompts.size());
    EXPECT_EQ(nullptr, answer.windowsAtPrompt[0]);
    ASSERT_NE(nullptr, run.frame());
    // Once it was answered, the file's action starts.
    EXPECT_TRUE(run.runUntil([&] { return run.log->contains(wxLOG_Debug, "Starting \"export\" on a"); }));
    EXPECT_NE(nullptr, run.app().m_contentManager.findItem(file));
    EXPECT_TRUE(run.quit());
}

// Second starts hand their discs over while the start after a crash waits at
// its prompt, before its main window and library: once the library is
// ready, every disc is opened in the order they came, the start's own
// first, each adding its film to the library, and the last one is shown.
TEST(CrashReportTest, DiscsHandedOverWhileThePromptWaitsAreAllOpenedInOrder)
{
    AppRun run;
    leaveCrashOfLastRun(run);
    std::vector<std::string> discs;
    for (int i = 0; i < 4; ++i) {
        const std::string disc = run.dir.file("Disc " + std::to_string(i));
        const std::string film = "film" + std::to_string(i) + ".mp4";
        Poco::File(disc).createDirectories();
        std::ofstream(disc + "/" + film) << "a film";
        std::ofstream(disc + "/film.vrxi") << "<MetaVornDVD><VornUrl>" << film
                                           << "</VornUrl><Action>download</Action></MetaVornDVD>";
        discs.push_back(disc);
    }
    run.setArguments({"-contentdisc", discs[0]});
    run.setUnreachableService();
    ContactSupportAnswer answer;
    std::vector<int> secondStarts;
    answer.atPrompt = [&] {
        for (std::size_t i = 1; i < discs.size(); ++i)
            secondStarts.push_back(run.runSecondInstance({"-contentdisc", discs[i]}));
    };
    ASSERT_TRUE(run.start());
    ASSERT_EQ(1u, answer.prompts.size());
    EXPECT_EQ(std::vector<int>(discs.size() - 1, 0), secondStarts) << "a second start did not hand its disc over";

    ASSERT_NE(nullptr, run.frame());
    Zida::ContentManager& manager = run.app().m_contentManager;
    for (std::size_t i = 0; i < discs.size(); ++i) {
        const std::string film = discs[i] + "/film" + std::to_string(i) + ".mp4";
        EXPECT_TRUE(run.runUntil([&] { return manager.findItem(film) != nullptr; })) << film << " was not opened";
    }
    EXPECT_EQ(discs.back(), manager.discPath());
    EXPECT_TRUE(run.quit());
}

// A start with a file after a crash: the prompt answered, the file's action
// starts, and the window manager's close arrives while its item prepares.
class CloseWhileTheFileOpens : public testing::TestWithParam<const char*> {};

TEST_P(CloseWhileTheFileOpens, ClosesTheWindow)
{
    AppRun run;
    leaveCrashOfLastRun(run);
    const std::string file = run.dir.file("a.mp4");
    std::ofstream(file) << "a film";
    const std::string action = GetParam();
    run.setArguments({"-a", action, file});
    run.setUnreachableService();
    ContactSupportAnswer answer;
    ASSERT_TRUE(run.start());
    ASSERT_EQ(1u, answer.prompts.size());

    // The window is disabled while the file's item prepares; the close
    // button still closes it, as at any other time, and never under the
    // action's own start.
    CloseOnceDisabled close(
        [&] { return run.log->contains(wxLOG_Debug, wxString::Format("Starting \"%s\" on a", action)); });
    EXPECT_TRUE(run.runUntil([&] { return close.sent; })) << "the file's action did not start";
    EXPECT_TRUE(run.runUntil([] { return wxTopLevelWindows.empty(); }, 30)) << "the close was ignored";
    EXPECT_TRUE(run.quit());
}

INSTANTIATE_TEST_SUITE_P(CrashReportTest, CloseWhileTheFileOpens, testing::Values("play", "export"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST(CrashReportTest, QuitOnThePromptEndsTheStartWithStatusZero)
{
    AppRun run;
    leaveCrashOfLastRun(run);
    run.setArguments({"-a", "export", run.dir.file("a.mp4")});
    run.setUnreachableService();
    ContactSupportAnswer answer(wxID_CANCEL);
    ASSERT_TRUE(run.start());

    ASSERT_EQ(1u, answer.prompts.size());
    EXPECT_TRUE(answer.requestTexts.empty());
    // No window and no event loop: the process ends at once, with 0.
    ASSERT_EQ(nullptr, run.frame());
    ASSERT_TRUE(wxTopLevelWindows.empty());
    EXPECT_EQ(0, run.app().OnRun());
    EXPECT_TRUE(run.quit());
    EXPECT_FALSE(Poco::File(run.dataDir() + "/CrashMarker").exists());
}

// An exception escapes a handler of the main window and ends the main loop,
// with more of the window's events queued behind it. As the toolkit's entry
// does, the end of the run follows (the settings go), then the prompt,
// whose own loop handles what is queued: nothing of the windows is left for
// it to reach.
TEST(CrashReportTest, AnEscapedExceptionLeavesNoWindowForThePromptsLoopToReach)
{
    AppRun run;
    run.setUnreachableService();
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.runUntil([&] { return run.frame()->IsEnabled(); }));

    VornMoviesContentList* frame = run.frame();
    bool reachedTheWindow = false;
    frame->CallAfter([] { throw std::runtime_error("escaped from a handler"); });
    frame->CallAfter([&reachedTheWindow] { reachedTheWindow = true; });
    ContactSupportAnswer answer(wxID_CANCEL);
    std::size_t windowsAtPrompt = 0;
    answer.atPrompt = [&] {
        windowsAtPrompt = wxTopLevelWindows.size();
        run.runQueuedEvents();
    };
    try {
        run.app().OnRun();
        ADD_FAILURE() << "the exception did not end the main loop";
    } catch (...) {
        run.app().OnExit();
        run.app().OnUnhandledException();
    }

    ASSERT_EQ(1u, answer.prompts.size());
    EXPECT_TRUE(answer.prompts[0].Contains("escaped from a handler")) << answer.prompts[0];
    EXPECT_EQ(0u, windowsAtPrompt);
    EXPECT_FALSE(reachedTheWindow);
    EXPECT_EQ(nullptr, run.frame());
    EXPECT_TRUE(run.quit());
}

// How the copy of the process ends: a signal raised, or std::terminate (0).
struct FatalEnd {
    const char* name;
    int signal;
};

void PrintTo(const FatalEnd& end, std::ostream* out)
{
    *out << end.name;
}

class FatalEnds : public testing::TestWithParam<FatalEnd> {};

TEST_P(FatalEnds, WriteTheReportWhereTheSupportReportReadsIt)
{
    AppRun run;
    run.setUnreachableService();
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.runUntil([&] { return run.frame()->IsEnabled(); }));

    // A crash in a copy of the process: the handlers the start-up installed
    // write the report and the marker, and the process ends.
    const pid_t child = fork();
    if (child == 0) {
        if (GetParam().signal != 0)
            raise(GetParam().signal);
        else
            std::terminate();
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

INSTANTIATE_TEST_SUITE_P(CrashReportTest, FatalEnds,
                         testing::Values(FatalEnd{"SIGSEGV", SIGSEGV}, FatalEnd{"SIGBUS", SIGBUS},
                                         FatalEnd{"SIGILL", SIGILL}, FatalEnd{"SIGFPE", SIGFPE},
                                         FatalEnd{"SIGABRT", SIGABRT}, FatalEnd{"terminate", 0}),
                         [](const testing::TestParamInfo<FatalEnd>& info) { return std::string(info.param.name); });

class ProgramSignals : public testing::TestWithParam<FatalEnd> {};

TEST_P(ProgramSignals, EndTheBuiltProgramWithAReportAndTheMarker)
{
    AppRun run; // only its profile: the program runs as a process of its own
    run.setUnreachableService();
    Poco::ProcessHandle program = Poco::Process::launch(VORN_PLAYER_PROGRAM, {});
    // The socket is served once the start-up has installed its handlers.
    const bool started = VornTest::waitUntil([&] { return Poco::File(run.dataDir() + "/.VPIPC").exists(); });
    ::kill(program.id(), started ? GetParam().signal : SIGKILL);
    int status = 0;
    ASSERT_EQ(program.id(), ::waitpid(program.id(), &status, 0));
    ASSERT_TRUE(started) << "the program did not start";
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(GetParam().signal, WTERMSIG(status));

    std::ifstream marker(run.dataDir() + "/CrashMarker");
    std::string report;
    std::getline(marker, report);
    ASSERT_FALSE(report.empty()) << "no marker";
    EXPECT_TRUE(wxFileName(wxString::FromUTF8(report)).GetFullName().Matches("VornPlayer_*.crash")) << report;
    EXPECT_TRUE(Poco::File(report).exists()) << report;
}

INSTANTIATE_TEST_SUITE_P(CrashReportTest, ProgramSignals,
                         testing::Values(FatalEnd{"SIGSEGV", SIGSEGV}, FatalEnd{"SIGBUS", SIGBUS},
                                         FatalEnd{"SIGILL", SIGILL}, FatalEnd{"SIGFPE", SIGFPE},
                                         FatalEnd{"SIGABRT", SIGABRT}),
                         [](const testing::TestParamInfo<FatalEnd>& info) { return std::string(info.param.name); });

} // namespace
