/*
 * Keeps one folder path as the first line of a UTF-8 text file in the local data directory.
 */
#include "ContentFolderRecord.h"

#include <wx/ffile.h>
#include <wx/filename.h>

ContentFolderRecord::ContentFolderRecord(const wxString& localDataDir)
    : m_path(wxFileName(localDataDir, "ContentFolder").GetFullPath())
{
}

wxString ContentFolderRecord::Read() const
{
    wxString text;
    if (!wxFileName::FileExists(m_path))
        return text;
    wxFFile file(m_path, "r");
    if (!file.IsOpened() || !file.ReadAll(&text, wxConvUTF8))
        return wxString();
    return text.BeforeFirst('\n');
}

bool ContentFolderRecord::Write(const wxString& folder) const
{
    // An unchanged folder leaves the file alone; an empty one also matches a missing file, so none
    // is created.
    if (Read() == folder)
        return true;
    wxFFile file(m_path, "w");
    return file.IsOpened() && file.Write(folder + "\n", wxConvUTF8) && file.Close();
}
