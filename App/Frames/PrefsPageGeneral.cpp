/*
 * Keeps the manager and the folder callback until the editor asks for the panel.
 */
#include "Frames/PrefsPageGeneral.h"

PrefsPageGeneral::PrefsPageGeneral(Zida::ContentManager& manager, std::function<void(const wxString&)> activate)
    : wxStockPreferencesPage(Kind_General), m_manager(manager), m_activate(std::move(activate))
{
}

wxWindow* PrefsPageGeneral::CreateWindow(wxWindow* parent)
{
    // The callback is passed on without a move, so the page still has it if another panel is
    // requested.
    return new VPPrefPanelGeneral(parent, m_manager, m_activate);
}
