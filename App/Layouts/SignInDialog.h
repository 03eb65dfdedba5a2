#pragma once

#include <wx/dialog.h>

class wxButton;
class wxPanel;
class wxStaticBitmap;
class wxStaticText;
class wxStdDialogButtonSizer;
class wxTextCtrl;

// Layout of the sign-in dialog: a white panel with the shop's icon (hidden
// until there is one), the heading, the e-mail and password fields tied to
// m_emailText and m_passwordText, and an OK / Cancel row.
class SignInDialog : public wxDialog
{
public:
    SignInDialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = wxEmptyString,
                 const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                 long style = wxDEFAULT_DIALOG_STYLE);
    ~SignInDialog() override;

    wxPanel* m_contentPanel;
    wxStaticBitmap* m_shopBitmap;
    wxStaticText* m_headingText;
    wxStaticText* m_emailLabel;
    wxTextCtrl* m_emailTextCtrl;
    wxStaticText* m_passwordLabel;
    wxTextCtrl* m_passwordTextCtrl;
    wxStdDialogButtonSizer* m_sdbSizer;
    wxButton* m_sdbSizerOK;
    wxButton* m_sdbSizerCancel;

    // The validators' targets, copied into the fields when the dialog shows.
    wxString m_emailText;
    wxString m_passwordText;

protected:
    virtual void OnDialogClose(wxCloseEvent& event) { event.Skip(); }
    virtual void OnPasswordTextCtrlSetFocus(wxFocusEvent& event) { event.Skip(); }
    virtual void OnOKButtonClick(wxCommandEvent& event) { event.Skip(); }
};
