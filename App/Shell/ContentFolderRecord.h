#pragma once

#include <wx/string.h>

// The content folder last in effect, kept in the file "ContentFolder" of the
// user's local data folder beside the setting "ContentPath". When the
// setting is lost (a damaged settings file), the record still names the
// folder that holds the library's files.
class ContentFolderRecord {
public:
    explicit ContentFolderRecord(const wxString& localDataDir);

    // The folder recorded; empty when there is no record.
    wxString Read() const;
    // Records the folder unless it is recorded already. A record that
    // cannot be written is left out: the setting stays what counts.
    void Write(const wxString& folder) const;

private:
    wxString m_path;
};
