/*
 * Keeps one folder path as the first line of a small text file: Write ends it with a newline,
 * which Read cuts off again.
 */
#include "Shell/ContentFolderRecord.h"

#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/log.h>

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

void ContentFolderRecord::Write(const wxString& folder) const
{
    // An empty folder equals a missing record, so none is created for it.
    if (Read() == folder)
        return;
    wxLogNull quiet;
    wxFFile file(m_path, "w");
    if (file.IsOpened())
        file.Write(folder + "\n", wxConvUTF8);
}
