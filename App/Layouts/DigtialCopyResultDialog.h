#pragma once

#include <wx/dialog.h>

class wxButton;
class wxCheckBox;
class wxCommandEvent;
class wxPanel;
class wxStaticBitmap;
class wxStaticText;
class wxStdDialogButtonSizer;

// Layout of the box shown after a digital copy has been imported: a picture,
// two texts and the shortcut options, with an OK button.
class DigtialCopyResultDialog : public wxDialog
{
public:
    DigtialCopyResultDialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = wxEmptyString,
                            const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                            long style = wxDEFAULT_DIALOG_STYLE);
    ~DigtialCopyResultDialog() override;

    wxPanel* m_panel;
    wxStaticText* m_titleText;
    wxStdDialogButtonSizer* m_buttonSizer;
    wxButton* m_okButton;
    wxStaticBitmap* m_iconBitmap;
    wxStaticText* m_infoText;
    wxCheckBox* m_desktopShortcutCheck;
    wxCheckBox* m_menuShortcutCheck;

    // Click of m_okButton. Skipping it lets the dialog end with wxID_OK.
    virtual void OnOKButtonClick(wxCommandEvent& event);
};
