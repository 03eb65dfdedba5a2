#pragma once

#include <wx/preferences.h>

// The Network page of the preferences window: the proxy.
class PrefsPageNetwork : public wxStockPreferencesPage {
public:
    PrefsPageNetwork();
    wxString GetName() const override;
    wxWindow* CreateWindow(wxWindow* parent) override;
};
