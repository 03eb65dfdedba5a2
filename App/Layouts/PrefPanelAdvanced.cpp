/*
 * Places a single button on a preferences page and passes its click to a virtual handler, which a
 * derived class overrides to do the work.
 */
#include "Layouts/PrefPanelAdvanced.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>

PrefPanelAdvanced::PrefPanelAdvanced(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                     long style)
    : wxPanel(parent, id, pos, size, style)
{
    auto* mainSizer = new wxBoxSizer(wxVERTICAL);
    m_resetWebCacheButton = new wxButton(this, wxID_ANY, _("Reset Image Cache"));
    mainSizer->Add(m_resetWebCacheButton, 0, wxALL, 5);
    SetSizer(mainSizer);
    Layout();
    m_resetWebCacheButton->Bind(wxEVT_BUTTON, &PrefPanelAdvanced::OnResetWebCacheClicked, this);
}

PrefPanelAdvanced::~PrefPanelAdvanced()
{
    // Unbind must name the same event, method and object as Bind, or it finds nothing to remove.
    m_resetWebCacheButton->Unbind(wxEVT_BUTTON, &PrefPanelAdvanced::OnResetWebCacheClicked, this);
}
