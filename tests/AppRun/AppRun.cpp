/*
 * Drives the whole application inside the test's process by doing by hand what the toolkit's own
 * entry function would do. The constructor points the environment at temporary folders, start
 * creates the application object and an event loop, and quit or the destructor takes them down. No
 * loop runs by itself: events are handled only while runUntil turns, so the other waiting helpers
 * are built on it. The service address, arguments and any earlier sign-in have to be set before
 * start. The free functions at the end ask the library and the thread list whether work has ended.
 */
#include "AppRun.h"
#include "OwnThreads.h"

#include "Frames/VornMoviesContentList.h"
#include "Components/ResourceUtil.h"
#include "Components/WebViewHelper.h"
#include "Shell/VornMoviesApp.h"
#include "manager/ContentManager.h"
#include "net/BlogPost.h"
#include "support/service/ServiceStandIn.h"
#include "support/toolkit/ScreenGrab.h"
#include "support/toolkit/ToolkitForTests.h"

#include <Poco/File.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Process.h>
#include <Poco/ThreadPool.h>

#include <gtest/gtest.h>

#include <wx/apptrait.h>
#include <wx/init.h>
#include <wx/dialog.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdlib>
#include <sys/wait.h>

namespace VornTest {

bool RecordedLog::contains(wxLogLevel level, const wxString& part) const
{
    for (const auto& message : messages) {
        if (message.first == level && message.second.Contains(part))
            return true;
    }
    return false;
}

void RecordedLog::DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo&)
{
    messages.emplace_back(level, message);
}

int CancelEveryDialog::Enter(wxDialog* dialog)
{
    // Every dialog adds a class name but only message boxes add a text, so the same index in the
    // two lists need not mean the same dialog.
    classes.push_back(dialog->GetClassInfo()->GetClassName());
    if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog))
        messages.push_back(box->GetMessage());
    // Any value but wxID_NONE keeps the dialog from being shown and becomes the result of its
    // ShowModal.
    return answer;
}

AppRun::AppRun()
{
    for (const char* folder : {"data", "config", "cache", "resources"})
        Poco::File(dir.file(folder)).createDirectories();
    setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
    setenv("XDG_CACHE_HOME", dir.file("cache").c_str(), 1);
    // No Secret Service in the test: secrets go to their owner-only files.
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dir.file("no-bus")).c_str(), 1);
    // The software renderer draws on the calling thread, without workers
    // that would outlive the windows.
    setenv("LP_NUM_THREADS", "0", 1);
    // What the program's start does, in this process before any thread.
    WebViewHelper::PrepareProcess();
    // Addresses inherited from the caller's environment are dropped here, so setService counts
    // only after construction.
    unsetenv("VORN_CONTENT_URL");
    unsetenv("VORN_TOKEN_URL");
    SetResourcesDir(wxString::FromUTF8(resourcesDir()));
}

AppRun::~AppRun()
{
    // Still set only when a test left before quit, as after a failed ASSERT. The activator refers
    // to the loop and has to go first.
    if (m_started) {
        m_activator.reset();
        m_loop.reset();
        wxEntryCleanup();
    }
}

void AppRun::setService(const std::string& contentURL, const std::string& tokenURL)
{
    setenv("VORN_CONTENT_URL", contentURL.c_str(), 1);
    setenv("VORN_TOKEN_URL", tokenURL.c_str(), 1);
}

void AppRun::setUnreachableService()
{
    Poco::UInt16 port;
    {
        // Port 0 lets the system pick a free port. The socket closes at the end of the block, so
        // nothing listens there afterwards.
        Poco::Net::ServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0));
        port = socket.address().port();
    }
    const std::string root = "http://127.0.0.1:" + std::to_string(port);
    setService(root + "/api2/", root + "/Token");
}

namespace {

// The library of a run before, on the run's folders and the stand-in's
// service, signed in; the news published so far read unless told otherwise.
void setUpEarlierRun(Zida::ContentManager& earlier, const AppRun& run, const ServiceStandIn& standIn, bool newsRead)
{
    const ServiceAccount account = standIn.accountCopy();
    earlier.setStatusPath(run.dataDir() + "/.DownloadStatus/");
    earlier.setContentPath(run.dataDir() + "/Downloads/");
    earlier.setServiceURL(standIn.baseURL());
    earlier.setTokenURL(standIn.tokenURL());
    earlier.initDataBase();
    earlier.setUserCredentials(account.user, account.password);
    if (newsRead)
        earlier.updateSyncTime(Zida::SYNC_BLOG_POST, 0, Poco::Timestamp());
}

} // namespace

void AppRun::signInBeforehand(const ServiceStandIn& standIn, bool newsRead) const
{
    // The manager is gone when this returns, so it no longer holds the folders when start opens
    // them for the application.
    Zida::ContentManager earlier;
    setUpEarlierRun(earlier, *this, standIn, newsRead);
}

void AppRun::signInWithCatalogueBeforehand(const ServiceStandIn& standIn) const
{
    Zida::ContentManager earlier;
    setUpEarlierRun(earlier, *this, standIn, true);
    // Its start makes it ready and runs its first update.
    earlier.activate();
    // The update runs as a task; without the wait the manager could go before the catalogue is
    // stored.
    earlier.waitForTasks();
}

bool AppRun::start()
{
    // Set before wxEntryStart, which then uses this object; wxEntryCleanup deletes it.
    wxApp::SetInstance(new VornMoviesApp);
    static char name[] = "app_run_tests";
    // Kept for the whole run: the toolkit may hold on to them.
    m_argv = {name};
    // These pointers lead into m_arguments, which must not change once the toolkit has started.
    for (std::string& argument : m_arguments)
        m_argv.push_back(argument.data());
    // The closing null is not counted: with two arguments m_argv holds four entries and argc is 3.
    m_argv.push_back(nullptr);
    int argc = static_cast<int>(m_argv.size()) - 1;
    if (!wxEntryStart(argc, m_argv.data())) {
        ADD_FAILURE() << "the toolkit could not start; is there a display?";
        return false;
    }
    // Set before OnInit runs, so that the destructor cleans up even when the application refuses
    // to start.
    m_started = true;
    wxSetAssertHandler(failTestOnToolkitAssert);
    if (applicationLog) {
        // SetActiveTarget hands back the previous target, which is then ours to delete.
        delete wxLog::SetActiveTarget(wxTheApp->GetTraits()->CreateLogTarget());
    } else {
        log = new RecordedLog;
        delete wxLog::SetActiveTarget(log);
    }
    m_loop = std::make_unique<wxGUIEventLoop>();
    m_activator = std::make_unique<wxEventLoopActivator>(m_loop.get());
    return wxTheApp->CallOnInit();
}

VornMoviesApp& AppRun::app() const
{
    return wxGetApp();
}

VornMoviesContentList* AppRun::frame() const
{
    return app().GetMainFrame();
}

bool AppRun::runUntil(const std::function<bool()>& condition, int seconds, const std::function<void()>& watch)
{
    const wxLongLong deadline = wxGetLocalTimeMillis() + seconds * 1000L;
    while (true) {
        // Native events come first, then those queued by CallAfter or other threads, then idle
        // work, so the condition sees their results.
        while (m_loop->Pending())
            m_loop->Dispatch();
        wxTheApp->ProcessPendingEvents();
        m_loop->ProcessIdle();
        if (watch)
            watch();
        // Tested before the deadline, so at least one round runs and a success in the last round
        // still counts.
        if (condition())
            return true;
        if (wxGetLocalTimeMillis() > deadline)
            return false;
        // Sleeps at most 20 ms: a condition changed by another thread is noticed without an event,
        // and the loop does not spin.
        m_loop->DispatchTimeout(20);
    }
}

int AppRun::runSecondInstance(const std::vector<std::string>& arguments)
{
    Poco::ProcessHandle second = Poco::Process::launch(VORN_PLAYER_PROGRAM, arguments);
    int status = 0;
    // With WNOHANG waitpid returns 0 while the program runs, so this instance can go on answering
    // it between polls.
    if (!runUntil([&] { return ::waitpid(second.id(), &status, WNOHANG) == second.id(); }, 30)) {
        Poco::Process::kill(second);
        ::waitpid(second.id(), &status, 0);
        return -1;
    }
    // An exit with code 3 gives 3; an end by a signal gives -1, as the timeout does.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool AppRun::runQueuedEvents()
{
    // Two rounds: an event handled in the first may queue another, which
    // the second marker then follows.
    for (int round = 0; round < 2; ++round) {
        // Shared with the queued call, which may still run after a timeout has ended this
        // function.
        auto reached = std::make_shared<bool>(false);
        wxTheApp->CallAfter([reached] { *reached = true; });
        if (!runUntil([reached] { return *reached; }))
            return false;
    }
    return true;
}

void AppRun::command(int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame());
    // Handled before this returns; only what the handler queues needs runUntil.
    frame()->GetEventHandler()->ProcessEvent(event);
}

bool AppRun::isEnabled(int id) const
{
    return frame()->GetMenuBar()->IsEnabled(id);
}

bool AppRun::quit()
{
    if (frame() != nullptr)
        command(wxID_EXIT);
    const bool closed = runUntil([] { return wxTopLevelWindows.empty(); }, 30);
    // CallOnInit was called without OnRun, so OnExit is called by hand too, while the application
    // object still exists. After the cleanup app, frame and log must not be used.
    wxTheApp->OnExit();
    m_activator.reset();
    m_loop.reset();
    wxEntryCleanup();
    m_started = false;
    return closed;
}

wxImage AppRun::screenshot() const
{
    // Read from the X server: the toolkit's own copy of the screen at times
    // handed back the picture of seconds before, where the server already
    // showed the window as it stood.
    return grabScreen(wxRect(wxPoint(0, 0), wxGetDisplaySize()));
}

void AppRun::keepScreenshot(const wxImage& screen, const char* name)
{
    screen.SaveFile(wxFileName(wxFileName::GetTempDir(), name).GetFullPath(), wxBITMAP_TYPE_PNG);
}

bool settled(const Zida::ContentManager& manager)
{
    return manager.status() == Zida::ContentManager::Ready && manager.count() == 0;
}

bool downloadsEnded(const Zida::ContentManager& manager)
{
    return manager.queueStatus() != Zida::ContentManager::QueueDownloading;
}

testing::AssertionResult noThreadLeft(const std::vector<int>& baseline)
{
    // Waits for the pool's work, then ends its idle threads, which would otherwise be listed
    // below.
    Poco::ThreadPool::defaultPool().joinAll();
    Poco::ThreadPool::defaultPool().stopAll();
    std::vector<int> left;
    for (int thread : OwnThreads::running()) {
        // Only new threads count: with a baseline of 10 and 11 and now 10 and 14 running, just 14
        // is left.
        if (std::find(baseline.begin(), baseline.end(), thread) == baseline.end())
            left.push_back(thread);
    }
    if (left.empty())
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << left.size() << " thread(s) of ours left: " << OwnThreads::describe(left);
}

} // namespace VornTest
