#include "Controls/ContentFolderButton.h"

#include "Export/FileActionPrompts.h"

ContentFolderButton::ContentFolderButton(wxWindow* parent, const wxString& label, const wxString& path,
                                         const wxString& message)
{
    // Made as a plain button: the toolkit's own creation would bind its
    // dialog to the click.
    wxButton::Create(parent, wxID_ANY, label);
    m_path = path;
    m_message = message;
    Bind(wxEVT_BUTTON, &ContentFolderButton::OnClick, this);
}

void ContentFolderButton::OnClick(wxCommandEvent&)
{
    const wxString chosen =
        FileActionPrompts::Ask({FileActionPrompts::Question::Folder, this, m_message, m_path, {}, {}});
    if (chosen.empty())
        return;
    m_path = chosen;
    wxFileDirPickerEvent changed(wxEVT_DIRPICKER_CHANGED, this, GetId(), m_path);
    GetEventHandler()->ProcessEvent(changed);
}
