#pragma once

#include <wx/panel.h>
#include <wx/spinctrl.h>

class wxBoxSizer;
class wxCheckBox;
class wxStaticText;
class wxTextCtrl;

// Layout of the Network preferences page: whether a proxy is used, its host
// and port, and the login and password sent to it. The check box and the
// three text fields are tied to the four values below by validators.
class PrefPanelNetwork : public wxPanel
{
public:
    PrefPanelNetwork(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                     const wxSize& size = wxSize(500, 300), long style = wxTAB_TRAVERSAL);
    ~PrefPanelNetwork() override;

    wxCheckBox* m_useProxyCheck;
    wxBoxSizer* m_proxySizer;
    wxStaticText* m_hostLabel;
    wxTextCtrl* m_hostText;
    wxStaticText* m_portLabel;
    wxSpinCtrl* m_portSpin;
    wxStaticText* m_loginLabel;
    wxStaticText* m_passwordLabel;
    wxTextCtrl* m_loginText;
    wxTextCtrl* m_passwordText;
    wxStaticText* m_noteText;

protected:
    virtual void OnUseProxyChanged(wxCommandEvent& event) { event.Skip(); }
    virtual void OnProxyHostChanged(wxCommandEvent& event) { event.Skip(); }
    virtual void OnProxyPortChanged(wxSpinEvent& event) { event.Skip(); }
    virtual void OnLoginChanged(wxCommandEvent& event) { event.Skip(); }
    virtual void OnPasswordChanged(wxCommandEvent& event) { event.Skip(); }

    bool m_useProxy = false;
    wxString m_proxyHost;
    wxString m_proxyLogin;
    wxString m_proxyPassword;
};
