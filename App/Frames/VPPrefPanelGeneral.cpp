#include "Frames/VPPrefPanelGeneral.h"

#include "Controls/ContentFolderPicker.h"
#include "Export/DigitalCopyImporter.h"
#include "Components/ResourceUtil.h"
#include "Shell/VornMoviesApp.h"

#include "manager/ContentManager.h"
#include "manager/Preferences.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/config.h>
#include <wx/dir.h>
#include <wx/file.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

namespace {

// The folder without trailing separators, so that "a/b/" and "a/b" are one.
wxString WithoutTrailingSeparator(wxString path)
{
    while (path.length() > 1 && path.EndsWith("/"))
        path.RemoveLast();
    return path;
}

} // namespace

VPPrefPanelGeneral::VPPrefPanelGeneral(wxWindow* parent)
    : VPPrefPanelGeneral(parent, wxGetApp().m_contentManager,
                         [](const wxString& path) { wxGetApp().ActivateNewContentPath(path); })
{
}

VPPrefPanelGeneral::VPPrefPanelGeneral(wxWindow* parent, Zida::ContentManager& manager,
                                       std::function<void(const wxString&)> activate,
                                       std::shared_ptr<ContentFolderMove::FileOperations> operations)
    : PrefPanelGeneral(parent, wxID_ANY, wxDefaultPosition, wxSize(500, 300), wxTAB_TRAVERSAL)
    , m_manager(manager)
    , m_activate(std::move(activate))
    , m_operations(std::move(operations))
{
    // The proxy has a page of its own.
    m_connectionSettingsButton->Hide();
    GetSizer()->SetMinSize(ConvertDialogToPixels(wxSize(280, 100)));
    if (wxTextCtrl* text = m_contentDirPicker->GetTextCtrl())
        text->AutoCompleteDirectories();
}

bool VPPrefPanelGeneral::TransferDataToWindow()
{
    m_currentPath = wxStrFromStd(m_manager.contentPath());
    m_contentDirPicker->SetPath(m_currentPath);
    m_recommendationsCheck->SetValue(m_manager.recommendationsEnabled());
    Zida::Preferences* preferences = m_manager.preferences();
    m_usageDataCheck->SetValue(preferences->readInt("DisableUsageData") == 0);
    m_autoUpdateCheck->SetValue(preferences->readInt("DisableAutoUpdate") != 0);
    return true;
}

bool VPPrefPanelGeneral::TransferDataFromWindow()
{
    return true;
}

void VPPrefPanelGeneral::OnContentDirChanged(wxFileDirPickerEvent&)
{
    UpdateContentPath(m_contentDirPicker->GetTextCtrlValue());
}

bool VPPrefPanelGeneral::PrepareFolder(const wxString& path) const
{
    if (wxDir::Exists(path)) {
        // A move into it that was killed while copying left its copies:
        // they are ours to take away, not a reason to refuse the folder.
        ContentFolderMove::clearInterruptedMove(StdFromWxStr(path));
        wxDir folder(path);
        wxString entry;
        // Hidden entries count: a folder is empty only with nothing in it.
        if (!folder.IsOpened() || folder.GetFirst(&entry, wxEmptyString, wxDIR_DEFAULT)) {
            wxLogError("%s", _("Content path must be empty"));
            return false;
        }
    } else {
        bool made = false;
        {
            wxLogNull quiet;
            made = wxFileName::Mkdir(path, 0777);
        }
        if (!made) {
            wxLogError("%s", _("Could not create content directory"));
            return false;
        }
    }
    const wxString probe = wxFileName(path, "access.txt").GetFullPath();
    wxFile file;
    {
        wxLogNull quiet;
        if (!file.Create(probe, true, wxS_DEFAULT)) {
            wxLogError("%s", _("Can not write to content path"));
            return false;
        }
    }
    file.Close();
    wxRemoveFile(probe);
    return true;
}

void VPPrefPanelGeneral::RestoreContentPath(const wxString& path)
{
    m_manager.setContentPath(StdFromWxStr(path));
}

bool VPPrefPanelGeneral::UpdateContentPath(const wxString& path)
{
    // The library's own folder is the current one: a move that failed left
    // it where it was.
    m_currentPath = wxStrFromStd(m_manager.contentPath());
    if (WithoutTrailingSeparator(path) == WithoutTrailingSeparator(m_currentPath))
        return true;
    if (!PrepareFolder(path))
        return false;

    // No download may keep a file of the old folder open while it moves.
    m_manager.closeContentPath();
    const wxString oldPath = m_currentPath;
    auto move = std::make_shared<ContentFolderMove>(ContentFolderMove::filesIn(StdFromWxStr(oldPath)),
                                                    StdFromWxStr(path), m_operations);
    if (!move->renameFiles()) {
        RestoreContentPath(oldPath);
        wxLogError("%s", move->errorText());
        return false;
    }
    if (move->leftovers().empty()) {
        m_activate(path);
        move->folderSwitched();
        m_currentPath = path;
        return true;
    }

    // The files on another volume: the content mover copies them behind
    // its progress dialog and switches the folder at its end.
    auto* mover = new DigitalCopyImporter(this, wxArrayString(), DigitalCopyImporter::MoveContent, m_manager,
                                          m_activate);
    mover->SetTargetPath(path);
    mover->ContinueMove(move);
    wxLogDebug("Starting move...");
    // A start that fails has released the mover, and with it the mover's
    // share of the move.
    if (!mover->StartAction()) {
        move->rollBack();
        RestoreContentPath(oldPath);
        wxLogError("%s", _("Could not start move"));
        return false;
    }
    m_currentPath = path;
    return true;
}

void VPPrefPanelGeneral::OnRecommendationsChecked(wxCommandEvent&)
{
    const bool enabled = m_recommendationsCheck->GetValue();
    m_manager.setRecommendationsEnabled(enabled);
    wxConfigBase::Get()->Write("RecommendationsEnabled", enabled);
}

void VPPrefPanelGeneral::OnAutoUpdateChecked(wxCommandEvent&)
{
    m_manager.preferences()->write("DisableAutoUpdate", m_autoUpdateCheck->GetValue() ? 1 : 0);
}

void VPPrefPanelGeneral::OnUsageDataClicked(wxCommandEvent&)
{
    m_manager.preferences()->write("DisableUsageData", m_usageDataCheck->GetValue() ? 0 : 1);
}

void VPPrefPanelGeneral::OnConnectionSettingsClicked(wxCommandEvent&)
{
}
