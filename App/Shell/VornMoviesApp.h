#pragma once

#include "SUBaseApp.h"

#include "Front/FrontCommandLine.h"
#include "Front/InstanceHandOver.h"

#include "manager/ContentManager.h"

#include <wx/intl.h>
#include <wx/string.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QuitFromOutside;
class VornInstanceChecker;
class VornMoviesAppServer;
class VornMoviesContentList;

// The application object: owns the content library for the whole run, runs
// the start-up, creates the main window and turns a crash or an escaped
// exception into an error prompt.
class VornMoviesApp : public SUBaseApp {
public:
    VornMoviesApp();
    ~VornMoviesApp() override;

    bool OnInit() override;
    // Zero at once when the start ended without a main window: a second
    // instance that handed its request over, or "Quit" on the crash prompt.
    // An exception that ends the main loop takes the windows down before it
    // goes on to the toolkit's end and the error prompt.
    int OnRun() override;
    // Saves the settings and shows what was logged while the application
    // object still exists: the toolkit's log window needs it.
    int OnExit() override;
    void OnInitCmdLine(wxCmdLineParser& parser) override;
    bool OnCmdLineParsed(wxCmdLineParser& parser) override;
    void OnUnhandledException() override;
    wxAppTraits* CreateTraits() override;

    // Fills the process-wide network settings from the configuration store:
    // proxy (its password from the secret store), user agent and the
    // application's identity.
    static void LoadUserSettings();
    void InitContentManager();
    // The content folder from the settings, else the default one. When the
    // setting was lost while the folder used before still holds files, the
    // user chooses; the folder in effect is recorded either way.
    static wxString ChooseContentPath(const wxString& dataDir);
    void CheckForPendingActionTokens();
    // Moves the library to another content folder and remembers it. Callable
    // from a worker thread: the setting itself is written on the main thread,
    // and the call returns once it is.
    void ActivateNewContentPath(const wxString& path);

    // False when the process is to end without starting.
    bool CheckRecoveryMode();
    // The error prompt after an escaped exception or, at the next start,
    // after a crash; offers a support request, whose report holds a debug
    // report of the moment when createCrashReport is set. False when the
    // user chose "Quit".
    bool DisplayFatalError(bool createCrashReport, const wxString& details);
    // The details of the exception being handled; only inside a handler.
    static wxString DescribeCurrentException();

    VornMoviesContentList* GetMainFrame() const { return m_mainFrame; }

    // A disc, volume or folder with content: queued for the main window as
    // wxEVT_CONTENTPATH; before it exists sent to the running instance, or
    // kept for the main window.
    void openContentDiscPath(const wxString& path);
    // An action on a file or content link: handed to the main window; before
    // it exists sent to the running instance, or kept for the main window.
    void executeLocalFileAction(const wxString& action, const wxString& file);
    // The switch "s" ("standalone") was given.
    bool IsInstallRequired() const { return m_installRequired; }

    // The user's local data folder (XDG data folder of the application).
    static wxString GetLocalDataDir();
    // Where the crash marker of a fatal signal is written.
    static wxString GetCrashMarkerPath();

private:
    // Before the library, so that it outlives the library's end: a signal
    // that comes while the application ends is then taken, not fatal.
    std::unique_ptr<QuitFromOutside> m_quitFromOutside;
    // Before the library, so that the lock goes only after the library has
    // ended (downloads paused, their tables written, the catalogue closed):
    // a start meanwhile waits for it instead of opening the same library.
    std::unique_ptr<VornInstanceChecker> m_checker;

public:
    Zida::ContentManager m_contentManager;

protected:
    // The steps of OnInit, in their order.
    void SetUpLocale();
    void SetUpIdentity();
    void RegisterImageHandlers();
    void CreateMainWindow();
    // After a crash in the previous run: offers to contact support with the
    // crash report. False when the user chose to quit.
    bool OfferCrashReport();
    // OnInit's end for a start that runs no main window: the process then
    // ends with status 0.
    bool EndAtStart();

    // Step 7 of the start-up: true when another instance runs and this
    // process is to end (it has forwarded its request, or the user cancelled
    // the wait for one still starting or ending). A relaunch after an update
    // never ends here; it takes the lock over once the old process has let
    // it go.
    bool EndAsSecondInstance();
    // Hands the requests kept meanwhile to the running instance; false when
    // some are left, the lock having gone.
    bool HandOverPendingRequests();
    // Tells the user that the running instance does not answer, and what
    // became of the request of this start.
    void TellRunningInstanceSilent(FrontCommandLine::Unanswered unanswered);
    // Before the main window: whether another instance runs and took the
    // request (or turned it down, or holds it without answering).
    bool HandedToRunningInstance(const InstanceHandOver::Request& request);
    // Step 12: the IPC server, or none when it cannot be made.
    void StartIpcServer();
    // The end after the display was lost, without the toolkit: the main
    // window's settings and the library's end as at a quit, then the
    // process ends with status 0.
    [[noreturn]] void EndWithoutDisplay();

    // Let go once the main window has begun to end.
    std::unique_ptr<VornMoviesAppServer> m_server;
    wxLocale m_locale;
    VornMoviesContentList* m_mainFrame = nullptr; // owned by the toolkit
    // Requests that arrived before the main window existed, each in its
    // order: the disc paths and the file actions (action word, file).
    std::vector<wxString> m_pendingDiscPaths;
    std::vector<std::pair<wxString, wxString>> m_pendingFileActions;
    bool m_installRequired = false;
    bool m_endAtStart = false;
    // The running instance does not answer this start: what became of its
    // request.
    std::optional<FrontCommandLine::Unanswered> m_unanswered;
};

wxDECLARE_APP(VornMoviesApp);
