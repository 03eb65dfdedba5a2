#pragma once

#include <wx/dialog.h>

class wxBoxSizer;
class wxButton;
class wxPanel;
class wxStdDialogButtonSizer;

// Layout of the server-described dialog: a white panel whose field sizer
// receives the controls of the service's form, and an OK / Cancel row.
// A click on OK reaches OnOKButtonClick.
class WebDialog : public wxDialog
{
public:
    WebDialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = wxEmptyString,
              const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
              long style = wxDEFAULT_DIALOG_STYLE);
    ~WebDialog() override;

    wxPanel* m_contentPanel;
    wxBoxSizer* m_fieldSizer;
    wxStdDialogButtonSizer* m_sdbSizer;
    wxButton* m_sdbSizerOK;
    wxButton* m_sdbSizerCancel;

protected:
    virtual void OnOKButtonClick(wxCommandEvent& event) { event.Skip(); }
};
