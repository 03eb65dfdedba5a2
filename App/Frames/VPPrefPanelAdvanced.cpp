/*
 * Empties the content manager's web cache on a click and then reports it in a modal message. The
 * manager is held by reference, so it must outlive the page.
 */
#include "Frames/VPPrefPanelAdvanced.h"

#include "Shell/VornMoviesApp.h"

#include "manager/ContentManager.h"
#include "net/WebCache.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>

VPPrefPanelAdvanced::VPPrefPanelAdvanced(wxWindow* parent) : VPPrefPanelAdvanced(parent, wxGetApp().m_contentManager)
{
}

VPPrefPanelAdvanced::VPPrefPanelAdvanced(wxWindow* parent, Zida::ContentManager& manager)
    : PrefPanelAdvanced(parent, wxID_ANY, wxDefaultPosition, wxSize(500, 300), wxTAB_TRAVERSAL), m_manager(manager)
{
}

void VPPrefPanelAdvanced::OnResetWebCacheClicked(wxCommandEvent&)
{
    m_manager.webCache()->reset();
    wxMessageBox(_("The web cache has been cleared."), _("Information"), wxOK | wxICON_INFORMATION | wxCENTRE);
}
