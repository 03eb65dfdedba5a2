#pragma once

#include <wx/preferences.h>

namespace Zida {
class ContentManager;
}

// The Advanced page of the preferences window: the picture cache.
class PrefsPageAdvanced : public wxStockPreferencesPage {
public:
    explicit PrefsPageAdvanced(Zida::ContentManager& manager);
    wxString GetName() const override;
    wxWindow* CreateWindow(wxWindow* parent) override;

private:
    Zida::ContentManager& m_manager;
};
