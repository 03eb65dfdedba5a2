#pragma once

#include <wx/dialog.h>

class wxButton;
class wxGauge;
class wxPanel;
class wxStaticBitmap;
class wxStaticText;

// Layout of the update progress window: a status line, a progress bar and
// a Cancel button. Handlers let their events pass on unless overridden.
class SetupProgressDialog : public wxDialog {
public:
    SetupProgressDialog(wxWindow* parent, wxWindowID id, const wxString& title,
                        const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                        long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxDIALOG_NO_PARENT);
    ~SetupProgressDialog() override;

protected:
    virtual void OnClose(wxCloseEvent& event) { event.Skip(); }
    virtual void OnCancelClick(wxCommandEvent& event) { event.Skip(); }

    wxPanel* m_contentPanel;
    wxStaticBitmap* m_leftBitmap;
    wxStaticText* m_statusText;
    wxStaticText* m_secondText;
    wxStaticBitmap* m_rightBitmap;
    wxGauge* m_progressGauge;
    wxButton* m_cancelButton;

private:
    void OnInitDialogEvent(wxInitDialogEvent& event) { event.Skip(); }
};
