#pragma once

#include "SUBaseApp.h"

#include "manager/ContentManager.h"

#include <wx/intl.h>
#include <wx/string.h>

class VornMoviesContentList;

// The application object: owns the content library for the whole run, runs
// the start-up, creates the main window and turns a crash or an escaped
// exception into an error prompt.
class VornMoviesApp : public SUBaseApp {
public:
    VornMoviesApp();
    ~VornMoviesApp() override;

    bool OnInit() override;
    // Called by the toolkit inside its fatal-signal handler: only writes the
    // crash marker, which is async-signal-safe. The next start offers the
    // report.
    void OnFatalException() override;
    void OnUnhandledException() override;

    // Fills the process-wide network settings from the configuration store:
    // proxy (its password from the secret store), user agent and the
    // application's identity.
    static void LoadUserSettings();
    void InitContentManager();
    void CheckForPendingActionTokens();
    // Moves the library to another content folder and remembers it. Callable
    // from a worker thread: the setting itself is written on the main thread.
    void ActivateNewContentPath(const wxString& path);

    // False when the process is to end without starting.
    bool CheckRecoveryMode();
    // The error prompt after an escaped exception or, at the next start,
    // after a crash; offers to save a support report.
    void DisplayFatalError(const wxString& details);
    // The details of the exception being handled; only inside a handler.
    static wxString DescribeCurrentException();

    VornMoviesContentList* GetMainFrame() const { return m_mainFrame; }

    // The user's local data folder (XDG data folder of the application).
    static wxString GetLocalDataDir();
    // Where the crash marker of a fatal signal is written.
    static wxString GetCrashMarkerPath();

    Zida::ContentManager m_contentManager;

protected:
    // The steps of OnInit, in their order.
    void SetUpLocale();
    void SetUpIdentity();
    void RegisterImageHandlers();
    void CreateMainWindow();
    // After a crash in the previous run: offers to save the crash report.
    void OfferCrashReport();

    wxLocale m_locale;
    VornMoviesContentList* m_mainFrame = nullptr; // owned by the toolkit
};

wxDECLARE_APP(VornMoviesApp);
