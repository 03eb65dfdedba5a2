#include "Controls/ContentFolderPicker.h"

#include "Controls/ContentFolderButton.h"

#include <wx/textctrl.h>

ContentFolderPicker::ContentFolderPicker(wxWindow* parent, wxWindowID id, const wxString& path,
                                         const wxString& message, const wxPoint& pos, const wxSize& size,
                                         long style)
{
    // Created in two steps, so that the text field gets this class's style.
    Create(parent, id, path, message, pos, size, style);
    if (wxTextCtrl* text = GetTextCtrl())
        text->Bind(wxEVT_TEXT_ENTER, &ContentFolderPicker::OnTextEnter, this);
}

long ContentFolderPicker::GetTextCtrlStyle(long style) const
{
    return wxDirPickerCtrl::GetTextCtrlStyle(style) | wxTE_PROCESS_ENTER;
}

wxFileDirPickerWidgetBase* ContentFolderPicker::CreatePicker(wxWindow* parent, const wxString& path,
                                                             const wxString& message, const wxString&)
{
    return new ContentFolderButton(parent, wxGetTranslation(wxDirPickerWidgetLabel), path, message);
}

void ContentFolderPicker::OnTextEnter(wxCommandEvent&)
{
    // The plain picker's update: reports the path when it differs.
    wxDirPickerCtrl::UpdatePickerFromTextCtrl();
}
