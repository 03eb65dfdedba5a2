#pragma once

#include <wx/preferences.h>

#include <vector>

namespace Zida {
class ContentManager;
class ContentSubscription;
}

// The Subscriptions page of the preferences window: the account's
// subscriptions as the catalogue holds them, read when the page is made.
class PrefsPageSubscriptions : public wxPreferencesPage {
public:
    explicit PrefsPageSubscriptions(Zida::ContentManager& manager);
    wxString GetName() const override;
    wxBitmap GetLargeIcon() const override;
    wxWindow* CreateWindow(wxWindow* parent) override;

    // The row the list shows for a subscription: name, description,
    // cancellation date, billing date and price.
    static std::vector<wxString> RowOf(const Zida::ContentSubscription& subscription);

private:
    Zida::ContentManager& m_manager;
};
