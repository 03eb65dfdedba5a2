#pragma once

#include <wx/filepicker.h>

// The content folder picker's button. It asks for the folder through the
// program's own folder question (FileActionPrompts, the desktop's chooser
// run by PathChooser), whose answer is an existing folder or nothing, and
// reports a chosen folder as the toolkit's picker button does. The toolkit's
// button runs the toolkit's folder dialog, which reads the chooser's answer
// as a path even when it is none (an accept while a search holds no folder)
// and crashed there.
class ContentFolderButton : public wxGenericDirButton
{
public:
    ContentFolderButton(wxWindow* parent, const wxString& label, const wxString& path, const wxString& message);

private:
    void OnClick(wxCommandEvent& event);
};
