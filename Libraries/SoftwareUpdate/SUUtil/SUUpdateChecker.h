#pragma once

#include <wx/arrstr.h>
#include <wx/event.h>
#include <wx/string.h>
#include <wx/thread.h>

#include <Poco/Types.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

class SUSettings;
class wxFile;
class wxWindow;

// Sent on the checker (on the main thread) when its status or its download
// progress changed; the event's integer is the current value.
wxDECLARE_EVENT(wxEVT_SU_UPDATE_STATUS_CHANGED, wxCommandEvent);
wxDECLARE_EVENT(wxEVT_SU_UPDATE_PROGRESS, wxCommandEvent);

// Knows the update status of the running application, checks for, downloads
// and verifies updates and installs them on one worker thread at a time, and
// reports every change through the two events above.
class SUUpdateChecker : public wxEvtHandler, public wxThreadHelper {
public:
    enum UpdateStatus {
        Idle = 0,
        Checking = 1,
        Downloading = 2,
        Verifying = 3,
        Error = 4,
        Cancelled = 5,
        RestartToFinish = 6,
        PreparingInstall = 7,
        InstallRequested = 8,
        Installing = 9,
        Installed = 10,
        CheckSkipped = 11,
        LatestInstalled = 12,
    };

    // An empty settings path uses the default settings file. Throws what
    // reading the settings throws.
    SUUpdateChecker(const wxString& settingsPath, bool install);
    ~SUUpdateChecker() override;

    void Init();
    // Starts a check on the worker from Idle or CheckSkipped; an unforced
    // check within the interval after the last one is skipped.
    void Check(bool force, const wxString& installedVersion);
    // Records a change and schedules its events; callable from any thread.
    void SetStatus(UpdateStatus status, const wxString& text, int progress);
    // Main thread: sends the events of a recorded change, with the values
    // it recorded (later changes have events of their own).
    void SendStatus(bool statusChanged, UpdateStatus status, bool progressChanged, int progress);

    UpdateStatus GetStatus() const;
    int GetProgress() const;
    wxString GetStatusText() const;
    wxString GetPackagePath() const;
    wxString GetDownloadDir() const;
    wxString GetRestartExecutable() const;
    const SUSettings& GetSettings() const { return *m_settings; }

    // The installed version, from the settings unless ignored.
    void DetermineLocalAppVersion();
    void DetermineLocalAppVersionForPlatform();
    static wxString GetBundleVersion(const wxString& bundlePath);

    // The check job (worker thread).
    void Prepare();
    // True when the package may be installed; sets Error when its signature
    // is missing or does not verify against a configured key.
    bool VerifyPackage(const wxString& packagePath, const std::string& signature);
    static bool IsSupportedPackageType(const wxString& packagePath);

    // Installation and relaunch.
    void Install(const wxString& packagePath);
    bool IsRestartRequired() const;
    bool DoInstallPackage();
    bool PrepareRestart();
    void LaunchApp();
    bool RunApp(const wxString& appPath, const wxArrayString& args);

    // Texts and the interactive update flow.
    wxString GetStatusDescription() const;
    bool ShowUpdateConfirmation(wxWindow* parent) const;
    bool ShowUpdateStatusModal(wxWindow* parent, bool askConfirmation);

    // Set by the owner before Check.
    int m_checkIntervalHours = 24;
    wxString m_localVersion;
    bool m_ignoreLocalVersion = false;
    wxArrayString m_relaunchArgs;
    // Set by the progress dialog to stop a running download.
    std::atomic<bool> m_cancelRequested{false};

protected:
    wxThread::ExitCode Entry() override;

private:
    void StartWorker();
    void StopWorker();
    void JoinWorker();
    bool SignatureMatches(const wxString& packagePath, const std::string& signature) const;
    bool ReusableDownload(const std::string& offeredVersion, const std::string& signature);
    bool DownloadPackage(std::istream& body, Poco::Int64 total, wxFile& file);
    void SetPackagePath(const wxString& path);
    void SetDownloadDir(const wxString& path);

    mutable std::mutex m_mutex; // guards status, progress, text and the paths
    UpdateStatus m_status = Idle;
    wxString m_statusText;
    int m_progress = -1;
    std::shared_ptr<SUSettings> m_settings;
    wxString m_downloadDir;
    wxString m_restartExecutable;
    wxString m_packagePath;
    // Set while the checker is destroyed, so that the worker ends early.
    std::atomic<bool> m_stopRequested{false};
    // Main thread: a worker was run and has not been joined yet.
    bool m_workerRunning = false;
};
