#pragma once

#include <wx/dialog.h>

class wxButton;
class wxCheckBox;
class wxGauge;
class wxPanel;
class wxStaticBitmap;
class wxStaticText;
class wxTextCtrl;

// Layout of the support request: on a white panel the description, the
// e-mail address, the consent to collect information about the computer, a
// status line with a gauge, and below it OK and Cancel. A click on OK
// reaches OnOKButtonClick.
class SupportRequestDialog : public wxDialog
{
public:
    SupportRequestDialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = wxEmptyString,
                         const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                         long style = wxDEFAULT_DIALOG_STYLE);
    ~SupportRequestDialog() override;

    wxPanel* m_panel;
    wxStaticBitmap* m_bitmap;
    wxStaticText* m_messageLabel;
    wxTextCtrl* m_messageText;
    wxStaticText* m_emailLabel;
    wxTextCtrl* m_emailText;
    wxCheckBox* m_consentCheck;
    wxStaticText* m_statusText;
    wxGauge* m_progressGauge;
    wxButton* m_sdbSizerOK;
    wxButton* m_sdbSizerCancel;

protected:
    virtual void OnOKButtonClick(wxCommandEvent& event) { event.Skip(); }
};
