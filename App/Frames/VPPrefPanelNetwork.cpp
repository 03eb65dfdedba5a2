/*
 * Copies the shared proxy settings into the page and writes them back to three places: the live
 * settings, the configuration store and the password store. The change handlers only set
 * m_changed; the work waits until the top-level window is hidden. Applying and refilling both
 * clear the flag, so unchanged values are not written again on hiding.
 */
#include "Frames/VPPrefPanelNetwork.h"

#include "Shell/ProxyPassword.h"
#include "Components/ResourceUtil.h"

#include "net/NetworkSettings.h"

#include <Poco/Exception.h>

#include <wx/checkbox.h>
#include <wx/config.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include <algorithm>

VPPrefPanelNetwork::VPPrefPanelNetwork(wxWindow* parent)
    : PrefPanelNetwork(parent, wxID_ANY, wxDefaultPosition, wxSize(500, 300), wxTAB_TRAVERSAL)
    , m_window(wxGetTopLevelParent(this))
{
    // Wide enough for the largest port and the toolkit's own buttons.
    const int portWidth = m_portSpin->GetSizeFromTextSize(GetTextExtent("65535").x).x;
    // The larger width wins: a measured 120 gives 120, a measured 80 gives 100. The -1 leaves the
    // height to the control.
    m_portSpin->SetMinSize(wxSize(std::max(100, portWidth), -1));
    Layout();
    if (m_window)
        m_window->Bind(wxEVT_SHOW, &VPPrefPanelNetwork::OnWindowShown, this);
}

VPPrefPanelNetwork::~VPPrefPanelNetwork()
{
    // The window can outlive this page, so the handler bound to the page has to go with it.
    if (m_window)
        m_window->Unbind(wxEVT_SHOW, &VPPrefPanelNetwork::OnWindowShown, this);
}

bool VPPrefPanelNetwork::TransferDataToWindow()
{
    Zida::NetworkSettings& settings = Zida::NetworkSettings::defaultSettings();
    int port = 0;
    {
        // The five values are copied under one lock, so they belong to the same proxy. The lock
        // ends before any control is touched.
        Poco::FastMutex::ScopedLock lock(settings.valuesMutex);
        m_useProxy = settings.useProxy;
        m_proxyHost = wxString::FromUTF8(settings.proxyHost);
        port = settings.proxyPort;
        m_proxyLogin = wxString::FromUTF8(settings.proxyUser);
        m_proxyPassword = wxString::FromUTF8(settings.proxyPassword);
    }
    m_portSpin->SetValue(port);
    const bool result = PrefPanelNetwork::TransferDataToWindow();
    wxCommandEvent none;
    // Called directly to bring the fields in line with the check box. It also sets m_changed,
    // which is why the flag is cleared after it and not before.
    OnUseProxyChanged(none);
    m_changed = false;
    return result;
}

bool VPPrefPanelNetwork::TransferDataFromWindow()
{
    ApplyNetworkSettings();
    return true;
}

bool VPPrefPanelNetwork::ApplyNetworkSettings()
{
    // Brings m_proxyHost, m_proxyLogin and m_proxyPassword up to date for the writes below; the
    // port is read from its control separately.
    PrefPanelNetwork::TransferDataFromWindow();
    const int port = m_portSpin->GetValue();
    Zida::NetworkSettings::defaultSettings().setProxy(m_useProxyCheck->GetValue(), StdFromWxStr(m_hostText->GetValue()),
                                                      port, StdFromWxStr(m_loginText->GetValue()),
                                                      StdFromWxStr(m_passwordText->GetValue()));

    wxConfigBase* config = wxConfigBase::Get();
    config->Write("UseProxy", m_useProxyCheck->GetValue());
    config->Write("ProxyPort", static_cast<long>(port));
    config->Write("ProxyHost", m_proxyHost);
    config->Write("ProxyLogin", m_proxyLogin);
    // The password is kept where the start-up looks for it, never in the
    // settings file.
    config->DeleteEntry("ProxyPassword");
    config->Flush();
    // By now the live settings and the configuration are already changed. A failure here is
    // reported but undoes neither, and the page still counts as applied.
    try {
        ProxyPassword::Save(StdFromWxStr(m_proxyPassword));
    } catch (const Poco::Exception& error) {
        wxLogError(_("The proxy password could not be stored: %s"), wxStrFromStd(error.displayText()));
    }
    m_changed = false;
    return true;
}

void VPPrefPanelNetwork::OnUseProxyChanged(wxCommandEvent&)
{
    const bool use = m_useProxyCheck->GetValue();
    m_hostText->Enable(use);
    m_portSpin->Enable(use);
    m_loginText->Enable(use);
    m_passwordText->Enable(use);
    m_changed = true;
}

void VPPrefPanelNetwork::OnProxyHostChanged(wxCommandEvent&)
{
    m_changed = true;
}

void VPPrefPanelNetwork::OnProxyPortChanged(wxSpinEvent&)
{
    m_changed = true;
}

void VPPrefPanelNetwork::OnLoginChanged(wxCommandEvent&)
{
    m_changed = true;
}

void VPPrefPanelNetwork::OnPasswordChanged(wxCommandEvent&)
{
    m_changed = true;
}

void VPPrefPanelNetwork::OnWindowShown(wxShowEvent& event)
{
    event.Skip();
    // The event comes for showing as well as hiding. Opening and closing the window without an
    // edit therefore writes nothing.
    if (!event.IsShown() && m_changed)
        ApplyNetworkSettings();
}
