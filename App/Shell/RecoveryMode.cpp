/*
 * Asks twice before anything is touched, then deletes two folders and the settings, and lets a
 * last box decide what happens next. Each removal is tried even if an earlier one failed; the
 * failures collect in one list, which picks the box's text, title and icon. Folders are deleted
 * through a replaceable function, so the rest of the flow does not depend on how that is done.
 */
#include "Shell/RecoveryMode.h"

#include "Shell/ProxyPassword.h"

#include <wx/app.h>
#include <wx/config.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>

namespace {

// A folder that is not there counts as removed. After the deletion the disk is asked again, so a
// folder that survives is reported as a failure.
bool removeFolderTree(const wxString& folder)
{
    if (!wxFileName::DirExists(folder))
        return true;
    return wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE) && !wxFileName::DirExists(folder);
}

bool confirm(const wxString& text, const wxString& yesLabel)
{
    // No is the default button, so a hasty Enter does not confirm.
    wxMessageDialog box(nullptr, text, _("Recovery Mode"), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
    box.SetYesNoLabels(yesLabel, _("Continue"));
    return box.ShowModal() == wxID_YES;
}

} // namespace

RecoveryMode::RecoveryMode(const wxString& localDataDir, FolderRemover remover)
    : m_localDataDir(localDataDir), m_remover(remover ? std::move(remover) : FolderRemover(removeFolderTree))
{
}

// Refusing either question returns true, the same answer as Restart; only the result box can lead
// to false.
bool RecoveryMode::Run()
{
    const wxString name = wxTheApp->GetAppDisplayName();
    if (!confirm(wxString::Format(_("Are you sure you want to remove all downloaded content and user data of "
                                    "%s from this computer?"),
                                  name),
                 _("Remove Everything")))
        return true;
    if (!confirm(_("Are you sure you want to remove everything?"), _("Remove")))
        return true;

    const wxArrayString failures = RemoveEverything();
    wxMessageDialog result(nullptr, ResultText(failures, name),
                           failures.empty() ? _("Information") : _("Error"),
                           wxYES_NO | (failures.empty() ? wxICON_INFORMATION : wxICON_ERROR));
    result.SetYesNoLabels(_("Restart"), wxID_EXIT);
    return result.ShowModal() == wxID_YES;
}

wxArrayString RecoveryMode::RemoveEverything()
{
    wxArrayString failures;
    for (const char* name : {"Downloads", ".DownloadStatus"}) {
        // Building the path as a folder drops a trailing separator: "/data/" and "/data" both give
        // "/data/Downloads".
        const wxString folder = wxFileName(m_localDataDir, wxEmptyString).GetPath() + "/" + name;
        if (!m_remover(folder))
            failures.Add(folder);
    }
    wxConfigBase* config = wxConfigBase::Get();
    if (!config->DeleteAll())
        failures.Add(_("the settings"));
    // The proxy password is a setting too, kept apart in the secret store.
    if (!ProxyPassword::Remove())
        failures.Add(_("the proxy password"));
    return failures;
}

wxString RecoveryMode::ResultText(const wxArrayString& failures, const wxString& appName)
{
    if (failures.empty())
        return wxString::Format(_("All data has been sucessfully removed.\nPlease restart %s or remove it later."),
                                appName);
    wxString list;
    // Each entry brings its own line break, so the list starts on the line after "removed:".
    for (const wxString& failure : failures)
        list << "\n" << failure;
    // Paths are arguments, never part of the format.
    return wxString::Format(_("Some data could not be removed:%s\n\nPlease remove it by hand, then restart %s."),
                            list, appName);
}
