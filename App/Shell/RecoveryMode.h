#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

#include <functional>

// The recovery mode offered when Shift is held at launch: after two
// confirmations it removes the default library folders ("Downloads" and
// ".DownloadStatus" of the user's local data folder) and every setting, the
// stored proxy password included, and tells the user what it could not remove.
class RecoveryMode {
public:
    // Removes a folder with everything in it; true when it is gone.
    using FolderRemover = std::function<bool(const wxString& folder)>;

    explicit RecoveryMode(const wxString& localDataDir, FolderRemover remover = FolderRemover());

    // The confirmations, the removal and the result box. False when the user
    // chose to leave the application.
    bool Run();

    // Removes the folders and the settings; what could not be removed, one
    // entry per item, empty when everything went.
    wxArrayString RemoveEverything();

    // The result box's text for the failures RemoveEverything reported.
    static wxString ResultText(const wxArrayString& failures, const wxString& appName);

private:
    wxString m_localDataDir;
    FolderRemover m_remover;
};
