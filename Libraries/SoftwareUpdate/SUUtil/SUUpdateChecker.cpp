/*
 * Runs update checks and installations on a worker thread and reports their course as events. The
 * status is also the worker's order: the constructor or Check sets it, StartWorker starts the
 * thread, and Entry reads it to choose the work. SetStatus stores each new state under m_mutex and
 * queues the events, so handlers run from the event loop and not on the worker. The installed
 * version comes from the caller or from the settings.
 */
#include "SUUpdateChecker.h"

#include "SUConfig.h"
#include "SUSettings.h"

#include "Platform/ApplicationUpdate.h"

#include <Poco/Exception.h>

#include <wx/datetime.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/textfile.h>

wxDEFINE_EVENT(wxEVT_SU_UPDATE_STATUS_CHANGED, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_SU_UPDATE_PROGRESS, wxCommandEvent);

namespace {

// "YYYY-MM-DDTHH:MM:SS" and nothing more.
bool parseLastCheck(const wxString& text, wxDateTime& time)
{
    // 10 characters of date, the "T" and 8 of time; the length test refuses trailing text such as
    // a zone.
    const size_t isoCombinedLength = 19;
    return text.length() == isoCombinedLength && time.ParseISOCombined(text, 'T');
}

} // namespace

SUUpdateChecker::SUUpdateChecker(const wxString& settingsPath, bool install)
    : wxThreadHelper(wxTHREAD_JOINABLE),
      m_status(install ? InstallRequested : Idle),
      m_settings(std::make_shared<SUSettings>(settingsPath))
{
}

SUUpdateChecker::~SUUpdateChecker()
{
    // The worker uses this object's members, so it must be joined before they are destroyed.
    StopWorker();
}

void SUUpdateChecker::Init()
{
}

void SUUpdateChecker::StopWorker()
{
    // Raised before the wait, so that the worker can see the request while this thread is blocked.
    m_stopRequested = true;
    JoinWorker();
}

void SUUpdateChecker::JoinWorker()
{
    // Not under the lock: the worker takes it as it ends.
    if (!m_workerRunning) {
        return;
    }
    wxThread* worker;
    {
        wxCriticalSectionLocker locker(m_critSection);
        worker = m_thread;
    }
    worker->Wait();
    m_workerRunning = false;
}

void SUUpdateChecker::Check(bool force, const wxString& installedVersion)
{
    // Only a checker at rest starts a check or records a skipped one: a
    // running download, a ready package or an error keeps its status.
    const UpdateStatus status = GetStatus();
    if (status != Idle && status != CheckSkipped) {
        return;
    }
    if (!force) {
        wxDateTime lastCheck;
        // With an interval of 24 hours, a check 10 hours ago reaches 14 hours past now and is
        // skipped; one 30 hours ago is not. A missing or malformed time does not hold the check
        // back.
        if (parseLastCheck(SUConfig::Read("UpdateLastCheck"), lastCheck)
            && lastCheck.Add(wxTimeSpan::Hours(m_checkIntervalHours)) >= wxDateTime::Now()) {
            SetStatus(CheckSkipped, wxEmptyString, -1);
            return;
        }
    }
    // Must come before StartWorker, because Entry runs Prepare only when it finds this status.
    SetStatus(Checking, wxEmptyString, -1);
    // A version given by the caller replaces one found earlier; the settings are searched only
    // when neither exists.
    if (!installedVersion.empty()) {
        m_localVersion = installedVersion;
    }
    if (m_localVersion.empty()) {
        DetermineLocalAppVersion();
    }
    if (!m_ignoreLocalVersion && m_localVersion.empty()) {
        SetStatus(Error, "Installed version unknown", -1);
    }
    StartWorker();
}

void SUUpdateChecker::StartWorker()
{
    // The previous worker has finished its work; join it before its object
    // is replaced.
    JoinWorker();
    // Taken on the main thread before the new worker can read, and after the old one is joined, so
    // that its last changes are included.
    SUConfig::TakeWorkerSnapshot();
    if (CreateThread(wxTHREAD_JOINABLE) != wxTHREAD_NO_ERROR) {
        SetStatus(Error, "Could not create the worker thread", -1);
        return;
    }
    if (GetThread()->Run() != wxTHREAD_NO_ERROR) {
        SetStatus(Error, "Could not run the worker thread!", -1);
        return;
    }
    // Set only after Run succeeded, as JoinWorker must not wait for a thread that never ran.
    m_workerRunning = true;
}

void SUUpdateChecker::SetStatus(UpdateStatus status, const wxString& text, int progress)
{
    bool statusChanged;
    bool progressChanged;
    {
        // Comparing and storing under one lock keeps status, progress and text consistent for the
        // other thread. The block ends before the description is fetched, since std::mutex cannot
        // be locked twice by one thread and the getters lock it.
        std::lock_guard<std::mutex> lock(m_mutex);
        statusChanged = status != m_status;
        progressChanged = progress != m_progress;
        m_status = status;
        m_progress = progress;
        m_statusText = text;
    }
    // A change of the text alone is stored but sends no event.
    if (!statusChanged && !progressChanged) {
        return;
    }
    if (wxLog::IsLevelEnabled(wxLOG_Debug, wxLOG_COMPONENT)) {
        wxLogGeneric(wxLOG_Debug, "Software Update: %s", GetStatusDescription());
    }
    // The values are captured, so each event carries its own step even if the status has moved on
    // by then. From Idle to Checking with progress -1 both times, only the status event is sent.
    CallAfter([this, statusChanged, status, progressChanged, progress] {
        SendStatus(statusChanged, status, progressChanged, progress);
    });
}

void SUUpdateChecker::SendStatus(bool statusChanged, UpdateStatus status, bool progressChanged, int progress)
{
    if (statusChanged) {
        wxCommandEvent event(wxEVT_SU_UPDATE_STATUS_CHANGED, 0);
        event.SetInt(status);
        ProcessEvent(event);
    }
    if (progressChanged) {
        wxCommandEvent event(wxEVT_SU_UPDATE_PROGRESS, 0);
        event.SetInt(progress);
        ProcessEvent(event);
    }
}

SUUpdateChecker::UpdateStatus SUUpdateChecker::GetStatus() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_status;
}

int SUUpdateChecker::GetProgress() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_progress;
}

wxString SUUpdateChecker::GetStatusText() const
{
    // The returned copy is made before the lock is released; the other string getters work the
    // same way.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_statusText;
}

wxString SUUpdateChecker::GetPackagePath() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_packagePath;
}

wxString SUUpdateChecker::GetDownloadDir() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_downloadDir;
}

wxString SUUpdateChecker::GetRestartExecutable() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_restartExecutable;
}

void SUUpdateChecker::SetPackagePath(const wxString& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_packagePath = path;
}

void SUUpdateChecker::SetDownloadDir(const wxString& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_downloadDir = path;
}

wxThread::ExitCode SUUpdateChecker::Entry()
{
    // An exception must not leave the thread function, so failures become the Error status with
    // their text.
    try {
        switch (GetStatus()) {
        case InstallRequested:
            SetStatus(Installing, wxEmptyString, -1);
            if (DoInstallPackage()) {
                // Queued to the main thread instead of being called on the worker.
                CallAfter(&SUUpdateChecker::LaunchApp);
            } else {
                SetStatus(Error, _("Update could not be installed"), -1);
            }
            break;
        case Checking:
            Prepare();
            break;
        default:
            break;
        }
    } catch (const Poco::Exception& e) {
        SetStatus(Error, wxString::FromUTF8(e.displayText()), -1);
    } catch (const std::exception& e) {
        // Outside input must never end the process.
        SetStatus(Error, wxString::FromUTF8(e.what()), -1);
    }
    return 0;
}

void SUUpdateChecker::DetermineLocalAppVersion()
{
    if (m_ignoreLocalVersion) {
        return;
    }
    // Sources are tried in order, each only if the one before gave nothing: the version itself,
    // the first line of a referenced file, then the bundle.
    m_localVersion = m_settings->Get("AppVersion");
    if (m_localVersion.empty()) {
        const wxString versionFile = m_settings->GetPath("AppVersionRef[@type='file']");
        wxTextFile file;
        // The tests run left to right: GetFirstLine needs an opened file with at least one line.
        if (!versionFile.empty() && file.Open(versionFile, wxConvAuto()) && file.GetLineCount() > 0) {
            m_localVersion = file.GetFirstLine();
        }
    }
    if (m_localVersion.empty()) {
        DetermineLocalAppVersionForPlatform();
    }
}

void SUUpdateChecker::DetermineLocalAppVersionForPlatform()
{
    // With settings at "/a/b/SoftwareUpdate.xml", the value "../c" gives "/a/b/c", where GetPath
    // would give "/a/c".
    const wxString bundle = m_settings->Get("AppVersionRef[@type='bundle']");
    if (bundle.empty()) {
        return;
    }
    // Counted from the settings file's own path taken as a folder, so that a
    // leading ".." first leaves the file name.
    m_localVersion = GetBundleVersion(SUSettings::NormalizePath(bundle, m_settings->GetSettingsPath()));
}

wxString SUUpdateChecker::GetBundleVersion(const wxString& bundlePath)
{
    return wxString::FromUTF8(Platform::applicationFolderVersion(std::string(bundlePath.utf8_str())));
}
