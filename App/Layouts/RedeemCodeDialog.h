#pragma once

#include <wx/dialog.h>

class wxButton;
class wxPanel;
class wxStaticBitmap;
class wxStaticText;
class wxStdDialogButtonSizer;
class wxTextCtrl;

// Layout of the redeem-code dialog: a white panel with an icon, the prompt
// and the code field, and an OK / Cancel row. A click on OK reaches
// OnOKButtonClick.
class RedeemCodeDialog : public wxDialog
{
public:
    RedeemCodeDialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = wxEmptyString,
                     const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                     long style = wxDEFAULT_DIALOG_STYLE);
    ~RedeemCodeDialog() override;

    wxPanel* m_contentPanel;
    wxStaticBitmap* m_iconBitmap;
    wxStaticText* m_promptText;
    wxStaticText* m_codeLabel;
    wxTextCtrl* m_codeTextCtrl;
    wxStdDialogButtonSizer* m_sdbSizer;
    wxButton* m_sdbSizerOK;
    wxButton* m_sdbSizerCancel;

protected:
    virtual void OnOKButtonClick(wxCommandEvent& event) { event.Skip(); }
};
