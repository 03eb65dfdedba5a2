// Installation of a verified package with administrator rights, and the
// relaunch of the application afterwards.
#include "SUUpdateChecker.h"

#include "SUSettings.h"

#include "Platform/ApplicationUpdate.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> utf8Strings(const wxArrayString& texts)
{
    std::vector<std::string> result;
    for (const wxString& text : texts) {
        result.emplace_back(text.utf8_str());
    }
    return result;
}

} // namespace

// Accepts a call in RestartToFinish or InstallRequested and ignores it in any other status, so a
// call during a check or download has no effect.
void SUUpdateChecker::Install(const wxString& packagePath)
{
    if (GetStatus() == RestartToFinish) {
        SetStatus(InstallRequested, wxEmptyString, -1);
    }
    if (GetStatus() != InstallRequested) {
        return;
    }
    // The path must be recorded before the worker starts, since DoInstallPackage takes it from
    // GetPackagePath. An empty one keeps the path already stored.
    if (!packagePath.empty()) {
        SetPackagePath(packagePath);
    }
    StartWorker();
}

bool SUUpdateChecker::IsRestartRequired() const
{
    return false;
}

// Passes on the result of the privileged command and sets no status itself, which leaves reporting
// a failure to the caller. The quotes are added for the log line only; the command itself is
// handed over as separate arguments.
bool SUUpdateChecker::DoInstallPackage()
{
    const std::vector<std::string> command = Platform::packageInstallCommand(std::string(GetPackagePath().utf8_str()));
    if (wxLog::IsLevelEnabled(wxLOG_Debug, wxLOG_COMPONENT)) {
        wxString line;
        for (const std::string& argument : command) {
            line << (line.empty() ? "" : " ") << "\"" << wxString::FromUTF8(argument) << "\"";
        }
        wxLogGeneric(wxLOG_Debug, "Commmand line: %s", line);
    }
    return Platform::updateSystem().runAsAdministrator(command);
}

void SUUpdateChecker::LaunchApp()
{
    // Without a configured application the running program starts again.
    const wxString configured = m_settings->Get("LaunchApp");
    const wxString appPath = configured.empty()
        ? wxString::FromUTF8(Platform::updateSystem().ownExecutable())
        : SUSettings::NormalizePath(configured, m_settings->GetSettingsFolder().GetPath());

    // The restart argument goes into a copy, so m_relaunchArgs stays as the owner set it and a
    // repeated call does not add the argument twice.
    wxArrayString args = m_relaunchArgs;
    args.Add("--softwareupdate_restart");
    if (RunApp(appPath, args)) {
        SetStatus(Installed, wxEmptyString, -1);
    } else {
        SetStatus(Error, _("Could not restart the application"), -1);
    }
}

// An empty path counts as a failed start, and nothing is launched.
bool SUUpdateChecker::RunApp(const wxString& appPath, const wxArrayString& args)
{
    return !appPath.empty()
        && Platform::updateSystem().startNewInstance(std::string(appPath.utf8_str()), utf8Strings(args));
}

// Copies the running executable and the configured dependencies into the download folder. Each
// failure sets Error and returns at once, leaving files already copied in place.
bool SUUpdateChecker::PrepareRestart()
{
    SetStatus(PreparingInstall, wxEmptyString, -1);
    const wxString downloadDir = GetDownloadDir();
    const wxFileName executable(wxString::FromUTF8(Platform::updateSystem().ownExecutable()));
    const wxString copy = wxFileName(downloadDir, executable.GetFullName()).GetFullPath();
    // Without a download folder there is nowhere to copy to.
    if (downloadDir.empty() || !wxCopyFile(executable.GetFullPath(), copy, true)) {
        SetStatus(Error, _("Could not copy application"), -1);
        return false;
    }
    const wxString settingsFolder = m_settings->GetSettingsFolder().GetPath();
    // Each entry is resolved twice, against the settings folder for the source and against the
    // download folder for the destination, so relative entries keep their layout beside the copied
    // executable.
    for (const wxString& entry : m_settings->GetList("Dependencies/file")) {
        const wxString source = SUSettings::NormalizePath(entry, settingsFolder);
        const wxFileName destination(SUSettings::NormalizePath(entry, downloadDir));
        // Creating the full path also succeeds when the folder exists, and copies left by an
        // earlier attempt are overwritten.
        if (!wxFileName::Mkdir(destination.GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL)
            || !wxCopyFile(source, destination.GetFullPath(), true)) {
            SetStatus(Error, _("Could not copy dependency"), -1);
            return false;
        }
    }
    // The path is published only after every copy succeeded. m_mutex guards the status too and is
    // not recursive, so the lock is taken after the last SetStatus.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_restartExecutable = copy;
    return true;
}
