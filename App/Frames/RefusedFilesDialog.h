#pragma once

#include <wx/dialog.h>

class wxStaticText;
class wxTextCtrl;

// Tells which files from outside (named on the command line, handed over by
// other starts, opened by the system) cannot be opened, and why: one line a
// file. It stays open beside the main window and takes every file refused
// while it is shown, so that files handed over together are told together
// however their hand-overs are spread. It destroys itself when closed.
class RefusedFilesDialog : public wxDialog {
public:
    explicit RefusedFilesDialog(wxWindow* parent);

    // Adds the file with the reason it was refused (a sentence without its
    // full stop) and brings the window to the front.
    void Add(const wxString& file, const wxString& reason);
    size_t Count() const { return m_count; }

private:
    wxStaticText* m_heading = nullptr;
    wxTextCtrl* m_files = nullptr;
    size_t m_count = 0;
};
