/*
 * Describes the Advanced page to the preferences editor and makes its panel on request, passing on
 * the library manager it refers to.
 */
#include "Frames/PrefsPageAdvanced.h"

#include "Frames/VPPrefPanelAdvanced.h"

#include <wx/intl.h>

PrefsPageAdvanced::PrefsPageAdvanced(Zida::ContentManager& manager)
    : wxStockPreferencesPage(Kind_Advanced), m_manager(manager)
{
}

wxString PrefsPageAdvanced::GetName() const
{
    return _("Advanced");
}

wxWindow* PrefsPageAdvanced::CreateWindow(wxWindow* parent)
{
    return new VPPrefPanelAdvanced(parent, m_manager);
}
