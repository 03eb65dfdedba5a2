#pragma once

#include "Export/ContentFolderMove.h"
#include "Layouts/PrefPanelGeneral.h"

#include <functional>
#include <memory>

namespace Zida {
class ContentManager;
}

// The General preferences page: the content folder, the recommendations,
// the automatic downloads of subscription content and the usage data. Each
// change takes effect in the handler of its control.
//
// Changing the content folder moves the library's files into the new,
// empty folder: by renaming where both lie on one volume, otherwise by
// copying behind a progress dialog. A move that cannot start or fails
// part-way puts every file back and leaves the library in its old folder
// with its downloads.
class VPPrefPanelGeneral : public PrefPanelGeneral {
public:
    // The application's library; a moved folder becomes the content folder
    // through the application (which also stores it).
    explicit VPPrefPanelGeneral(wxWindow* parent);
    // activate switches the manager to a new content folder and stores it;
    // it may run on a worker thread.
    VPPrefPanelGeneral(wxWindow* parent, Zida::ContentManager& manager,
                       std::function<void(const wxString&)> activate,
                       std::shared_ptr<ContentFolderMove::FileOperations> operations =
                           std::make_shared<ContentFolderMove::FileOperations>());

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

    // Makes `path` the content folder, moving the library's files there.
    // False when the folder was refused or the move failed; every refusal
    // and failure is reported as an error.
    bool UpdateContentPath(const wxString& path);

protected:
    void OnContentDirChanged(wxFileDirPickerEvent& event) override;
    void OnRecommendationsChecked(wxCommandEvent& event) override;
    void OnAutoUpdateChecked(wxCommandEvent& event) override;
    void OnUsageDataClicked(wxCommandEvent& event) override;
    void OnConnectionSettingsClicked(wxCommandEvent& event) override;

private:
    // Checks the chosen folder and creates it when missing; false, with the
    // refusal reported, when it cannot take the library.
    bool PrepareFolder(const wxString& path) const;
    // The library takes the old folder up again, with its downloads.
    void RestoreContentPath(const wxString& path);

    Zida::ContentManager& m_manager;
    std::function<void(const wxString&)> m_activate;
    std::shared_ptr<ContentFolderMove::FileOperations> m_operations;
    // The content folder the page last accepted.
    wxString m_currentPath;
};
