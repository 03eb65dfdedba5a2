/*
 * Describes the Network page to the preferences editor and makes its panel on request.
 */
#include "Frames/PrefsPageNetwork.h"

#include "Frames/VPPrefPanelNetwork.h"

#include <wx/intl.h>

// The stock kind supplies the icon; GetName replaces its title.
PrefsPageNetwork::PrefsPageNetwork() : wxStockPreferencesPage(Kind_Advanced) {}

wxString PrefsPageNetwork::GetName() const
{
    return _("Network");
}

wxWindow* PrefsPageNetwork::CreateWindow(wxWindow* parent)
{
    return new VPPrefPanelNetwork(parent);
}
