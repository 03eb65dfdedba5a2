#pragma once

// Runs the whole application in the test's process: its own application
// object, settings and data in temporary XDG folders, the service given by
// the environment as for a user's run. Each test case is a process of its
// own (the toolkit starts once per process).

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <wx/event.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/modalhook.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class VornMoviesApp;
class VornMoviesContentList;

namespace Zida {
class ContentManager;
}

namespace VornTest {

class ServiceStandIn;

// Keeps every logged message instead of showing it.
class RecordedLog : public wxLog {
public:
    std::vector<std::pair<wxLogLevel, wxString>> messages;
    bool contains(wxLogLevel level, const wxString& part) const;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo& info) override;
};

// Answers every modal dialog with Cancel (or the answer set), keeping the
// dialogs' kinds and the message boxes' texts.
class CancelEveryDialog : public wxModalDialogHook {
public:
    std::vector<wxString> messages;
    std::vector<wxString> classes;
    int answer = wxID_CANCEL;

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog*) override {}
};

class AppRun {
public:
    // Folders below dir: "data", "config", "resources".
    AppRun();
    ~AppRun();

    void setService(const std::string& contentURL, const std::string& tokenURL);
    // A service address where nothing answers: a port that was free a moment ago.
    void setUnreachableService();
    std::string dataDir() const { return dir.file("data/VornPlayer"); }
    std::string configFile() const { return dir.file("config/VornPlayer.conf"); }
    std::string resourcesDir() const { return dir.file("resources"); }

    // Stores the stand-in's account in the run's status folder, as an
    // earlier run that signed in leaves it: the news published so far read,
    // unless told otherwise.
    void signInBeforehand(const ServiceStandIn& standIn, bool newsRead = true) const;
    // As signInBeforehand, with the account's catalogue loaded too, as the
    // run before leaves it once it has updated the library.
    void signInWithCatalogueBeforehand(const ServiceStandIn& standIn) const;

    // The command line's arguments after the program's name.
    void setArguments(const std::vector<std::string>& arguments) { m_arguments = arguments; }
    // Starts the toolkit and runs the application's start-up; false when it
    // failed the start.
    bool start();
    VornMoviesApp& app() const;
    VornMoviesContentList* frame() const;

    // Handles the toolkit's events until the condition holds or the time is
    // up (a bound against hanging, not a timing check); each round also
    // runs watch, when given.
    bool runUntil(const std::function<bool()>& condition, int seconds = 60,
                  const std::function<void()>& watch = std::function<void()>());
    // Handles every event queued so far, and the events those queue in turn,
    // by waiting for markers queued behind them: what a test then finds not
    // done was not asked for, rather than not yet reached.
    bool runQueuedEvents();
    // Runs the application's program with the arguments, a second start,
    // while this instance keeps handling its events; returns its exit code,
    // -1 when it did not end by itself within 30 seconds.
    int runSecondInstance(const std::vector<std::string>& arguments);
    // Sends the menu command to the main window as a click would.
    void command(int id);
    bool isEnabled(int id) const;

    // Closes the window with its exit command (when the start made one),
    // lets the application end and tears the toolkit down; true when no
    // window is left.
    bool quit();

    // The screen as it is now.
    wxImage screenshot() const;
    // Keeps a screenshot for a person to look at, in the temporary folder.
    static void keepScreenshot(const wxImage& screen, const char* name);

    TempDir dir;
    RecordedLog* log = nullptr; // owned by the toolkit while it runs
    // Set before start: what is logged goes to the application's own log
    // window, whose boxes a dialog hook answers, and log stays empty.
    bool applicationLog = false;

private:
    std::unique_ptr<wxGUIEventLoop> m_loop;
    std::unique_ptr<wxEventLoopActivator> m_activator;
    bool m_started = false;
    std::vector<std::string> m_arguments;
    std::vector<char*> m_argv;
};

// The library is ready and has no task left running.
bool settled(const Zida::ContentManager& manager);

// The download queue has taken in that its last download ended: an item is
// stored a moment before the queue's own thread notices, and a close
// meanwhile asks whether to stop the download in progress.
bool downloadsEnded(const Zida::ContentManager& manager);

// No thread our code started (see OwnThreads) runs beyond those of the
// baseline, once the shared Poco pool, where the stand-in's last
// connections end, has been stopped: the application's work never waits
// there.
testing::AssertionResult noThreadLeft(const std::vector<int>& baseline);

} // namespace VornTest
