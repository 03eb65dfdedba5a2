/*
 * Declares the page that carries what its panel needs until the editor has the panel made.
 */
#pragma once

#include "Frames/VPPrefPanelGeneral.h"

#include <wx/preferences.h>

// The General page of the preferences window.
class PrefsPageGeneral : public wxStockPreferencesPage {
public:
    PrefsPageGeneral(Zida::ContentManager& manager, std::function<void(const wxString&)> activate);
    wxWindow* CreateWindow(wxWindow* parent) override;

private:
    // Held by reference: the manager must outlive the page.
    Zida::ContentManager& m_manager;
    std::function<void(const wxString&)> m_activate;
};
