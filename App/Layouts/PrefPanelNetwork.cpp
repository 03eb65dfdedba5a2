/*
 * Lays out the proxy settings page and ties most of its inputs to data members. Generic validators
 * copy the check box, host, login and password between members and controls when data is
 * transferred to or from the window. The port stands outside this and is handled through its
 * control. Changes are also reported to a handler for each input, bound at the end of the
 * constructor and unbound in the destructor.
 */
#include "Layouts/PrefPanelNetwork.h"

#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valgen.h>

PrefPanelNetwork::PrefPanelNetwork(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                   long style)
    : wxPanel(parent, id, pos, size, style)
{
    auto* mainSizer = new wxBoxSizer(wxVERTICAL);

    // The validator keeps the address of the member, so the member must hold the setting before
    // data is transferred to the window.
    m_useProxyCheck = new wxCheckBox(this, wxID_ANY, _("Use Proxy"), wxDefaultPosition, wxDefaultSize, 0,
                                     wxGenericValidator(&m_useProxy));
    mainSizer->Add(m_useProxyCheck, 0, wxALL, 5);

    // Kept in a member, unlike the other sizers, so the whole proxy group can be reached after
    // construction.
    m_proxySizer = new wxBoxSizer(wxVERTICAL);
    auto* addressRow = new wxBoxSizer(wxHORIZONTAL);

    auto* hostColumn = new wxBoxSizer(wxVERTICAL);
    m_hostLabel = new wxStaticText(this, wxID_ANY, _("Proxy Host:"));
    m_hostLabel->Wrap(-1);
    hostColumn->Add(m_hostLabel, 0, wxALL, 2);
    m_hostText = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                wxGenericValidator(&m_proxyHost));
    hostColumn->Add(m_hostText, 0, wxALL | wxEXPAND, 2);
    addressRow->Add(hostColumn, 1, wxEXPAND, 5);

    auto* portColumn = new wxBoxSizer(wxVERTICAL);
    m_portLabel = new wxStaticText(this, wxID_ANY, _("Proxy Port:"));
    m_portLabel->Wrap(-1);
    portColumn->Add(m_portLabel, 0, wxALL, 2);
    // The port has no validator, so a data transfer passes it by: its value must be set and read
    // on the control itself. It starts at 8080 and is limited to 0 to 65535.
    m_portSpin = new wxSpinCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                wxSP_ARROW_KEYS, 0, 65535, 8080);
    m_portSpin->SetMinSize(wxSize(100, -1));
    portColumn->Add(m_portSpin, 0, wxALL, 2);
    addressRow->Add(portColumn, 0, wxEXPAND, 5);
    m_proxySizer->Add(addressRow, 1, wxEXPAND, 5);

    // Two columns, with as many rows as needed, filled row by row. The first two items added form
    // the label row and the next two the field row, so both labels must be added before the
    // fields.
    auto* credentials = new wxGridSizer(0, 2, 0, 0);
    m_loginLabel = new wxStaticText(this, wxID_ANY, _("Login:"));
    m_loginLabel->Wrap(-1);
    credentials->Add(m_loginLabel, 0, wxALL, 2);
    m_passwordLabel = new wxStaticText(this, wxID_ANY, _("Password:"));
    m_passwordLabel->Wrap(-1);
    credentials->Add(m_passwordLabel, 0, wxALL, 2);
    m_loginText = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                 wxGenericValidator(&m_proxyLogin));
    credentials->Add(m_loginText, 0, wxALL | wxEXPAND, 2);
    m_passwordText = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD,
                                    wxGenericValidator(&m_proxyPassword));
    credentials->Add(m_passwordText, 0, wxALL | wxEXPAND, 2);
    m_proxySizer->Add(credentials, 0, wxEXPAND, 5);

    m_noteText = new wxStaticText(this, wxID_ANY, _("Note: Only HTTP Basic Authentification is supported."));
    m_noteText->Wrap(-1);
    m_proxySizer->Add(m_noteText, 0, wxALL, 5);
    mainSizer->Add(m_proxySizer, 0, wxEXPAND, 5);

    SetSizer(mainSizer);
    Layout();

    m_useProxyCheck->Bind(wxEVT_CHECKBOX, &PrefPanelNetwork::OnUseProxyChanged, this);
    // SetValue on a text control sends wxEVT_TEXT, so the three text handlers also run when a
    // transfer fills in the fields, not just when the user types. The check box and the port send
    // no event when set from code.
    m_hostText->Bind(wxEVT_TEXT, &PrefPanelNetwork::OnProxyHostChanged, this);
    m_portSpin->Bind(wxEVT_SPINCTRL, &PrefPanelNetwork::OnProxyPortChanged, this);
    m_loginText->Bind(wxEVT_TEXT, &PrefPanelNetwork::OnLoginChanged, this);
    m_passwordText->Bind(wxEVT_TEXT, &PrefPanelNetwork::OnPasswordChanged, this);
}

// The bindings are removed while the inputs still exist, since the base class destroys them after
// this body.
PrefPanelNetwork::~PrefPanelNetwork()
{
    m_useProxyCheck->Unbind(wxEVT_CHECKBOX, &PrefPanelNetwork::OnUseProxyChanged, this);
    m_hostText->Unbind(wxEVT_TEXT, &PrefPanelNetwork::OnProxyHostChanged, this);
    m_portSpin->Unbind(wxEVT_SPINCTRL, &PrefPanelNetwork::OnProxyPortChanged, this);
    m_loginText->Unbind(wxEVT_TEXT, &PrefPanelNetwork::OnLoginChanged, this);
    m_passwordText->Unbind(wxEVT_TEXT, &PrefPanelNetwork::OnPasswordChanged, this);
}
