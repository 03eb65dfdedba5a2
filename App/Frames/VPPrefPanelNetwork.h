#pragma once

#include "Layouts/PrefPanelNetwork.h"

// The Network preferences page: the proxy of every new web session. The
// page shows the network settings as they were when it was created; what
// the user changes is applied when the preferences window is closed, which
// on this desktop is how a preferences window's changes are confirmed.
class VPPrefPanelNetwork : public PrefPanelNetwork {
public:
    explicit VPPrefPanelNetwork(wxWindow* parent);
    ~VPPrefPanelNetwork() override;

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;
    // Puts the page's values into the network settings (in one step under
    // their lock, so that a session being opened meanwhile sees either the
    // old or the new proxy), the configuration store, and the proxy password
    // into the secret store as the start-up reads it.
    bool ApplyNetworkSettings();

protected:
    void OnUseProxyChanged(wxCommandEvent& event) override;
    void OnProxyHostChanged(wxCommandEvent& event) override;
    void OnProxyPortChanged(wxSpinEvent& event) override;
    void OnLoginChanged(wxCommandEvent& event) override;
    void OnPasswordChanged(wxCommandEvent& event) override;

private:
    void OnWindowShown(wxShowEvent& event);

    wxWindow* m_window;
    // Something was changed since the page was filled or applied.
    bool m_changed = false;
};
