#pragma once

#include <wx/filepicker.h>

// A folder picker whose text field reports a typed path only when the user
// confirms it with Enter. The plain picker reports every keystroke, and a
// path being typed passes through folders nobody meant (each prefix of the
// wanted one); the content folder must move only to a folder the user chose
// in the dialog or confirmed. Its button asks through the program's own
// folder question (ContentFolderButton).
class ContentFolderPicker : public wxDirPickerCtrl
{
public:
    ContentFolderPicker(wxWindow* parent, wxWindowID id, const wxString& path, const wxString& message,
                        const wxPoint& pos, const wxSize& size, long style);

    // Keystrokes in the field: the path waits for Enter.
    void UpdatePickerFromTextCtrl() override {}

protected:
    long GetTextCtrlStyle(long style) const override;
    wxFileDirPickerWidgetBase* CreatePicker(wxWindow* parent, const wxString& path, const wxString& message,
                                            const wxString& wildcard) override;

private:
    void OnTextEnter(wxCommandEvent& event);
};
