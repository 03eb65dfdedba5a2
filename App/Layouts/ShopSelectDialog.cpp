/*
 * Builds the frame of a shop chooser: a prompt above a grid that starts empty, both on a white
 * panel, with a button row below. It connects no events, so there is nothing to undo on
 * destruction.
 */
#include "Layouts/ShopSelectDialog.h"

#include "Layouts/DialogLayoutParts.h"

#include <wx/button.h>
#include <wx/gbsizer.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

ShopSelectDialog::ShopSelectDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                   const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style, "dialog")
{
    auto* dialogSizer = new wxBoxSizer(wxVERTICAL);
    dialogSizer->SetMinSize(wxSize(300, 120));

    m_contentPanel = DialogLayoutParts::WhitePanel(this);
    auto* panelSizer = new wxBoxSizer(wxVERTICAL);
    m_promptText = new wxStaticText(m_contentPanel, wxID_ANY, _("Select the shop you wish to visit:"));
    m_promptText->Wrap(-1);
    panelSizer->Add(m_promptText, 0, wxALL, 5);
    // Whatever is later placed in this grid must have m_contentPanel as its parent, because the
    // sizer lays out that panel's children.
    m_shopSizer = new wxGridBagSizer(0, 0);
    m_shopSizer->SetFlexibleDirection(wxBOTH);
    m_shopSizer->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);
    panelSizer->Add(m_shopSizer, 1, wxEXPAND | wxALL, 5);
    m_contentPanel->SetSizer(panelSizer);
    m_contentPanel->Layout();
    panelSizer->Fit(m_contentPanel);
    dialogSizer->Add(m_contentPanel, 1, wxEXPAND | wxALL, 5);

    // No OK pointer is requested here, and the border applies to the bottom edge only.
    dialogSizer->Add(DialogLayoutParts::ButtonRow(this, nullptr, &m_sdbSizerCancel), 0, wxEXPAND | wxBOTTOM, 5);

    DialogLayoutParts::Finish(this, dialogSizer);
}
