#pragma once

#include <wx/dialog.h>

class wxButton;
class wxGauge;
class wxPanel;
class wxStaticBitmap;
class wxStaticText;
class wxStdDialogButtonSizer;

// Layout of the progress dialog of the export, import and move actions: a
// message with an optional icon and state picture over a progress bar, and a
// Cancel button. The actions bind the button and the close request themselves.
class ExportProgDialog : public wxDialog
{
public:
    ExportProgDialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = wxEmptyString,
                     const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                     long style = wxDEFAULT_DIALOG_STYLE | wxDIALOG_NO_PARENT);
    ~ExportProgDialog() override;

    wxPanel* m_panel;
    wxStaticBitmap* m_iconBitmap;
    wxStaticText* m_messageText;
    wxStaticText* m_detailText;
    wxStaticBitmap* m_stateBitmap;
    wxGauge* m_progressGauge;
    wxStdDialogButtonSizer* m_buttonSizer;
    wxButton* m_cancelButton;
};
