/*
 * Lays out a white panel with an animation above a status text. The animation starts empty and is
 * neither loaded nor started here.
 */
#include "Layouts/LoadingPanel.h"

#include <wx/animate.h>
#include <wx/font.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

LoadingPanel::LoadingPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxPanel(parent, id, pos, size, style)
{
    SetBackgroundColour(wxColour(255, 255, 255, 255));

    auto* panelSizer = new wxBoxSizer(wxVERTICAL);
    // This spacer and the one at the end share the spare height equally. If the controls need 80
    // of 300 pixels, 110 stay free above and below.
    panelSizer->Add(0, 0, 1, wxEXPAND, 5);

    m_animationCtrl = new wxAnimationCtrl(this, wxID_ANY, wxNullAnimation, wxDefaultPosition, wxSize(32, 32),
                                          wxBORDER_NONE);
    panelSizer->Add(m_animationCtrl, 0, wxALL | wxALIGN_CENTER, 5);

    // The sizer stretches this control to the full width, so the alignment style is what centres
    // the text inside it.
    m_statusText = new wxStaticText(this, wxID_ANY, _("Loading..."), wxDefaultPosition, wxDefaultSize,
                                    wxALIGN_CENTER);
    m_statusText->Wrap(-1);
    m_statusText->SetFont(wxFont(13, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                                 wxEmptyString));
    panelSizer->Add(m_statusText, 0, wxEXPAND | wxALL, 5);

    panelSizer->Add(0, 0, 1, wxEXPAND, 5);

    SetSizer(panelSizer);
    Layout();
}

LoadingPanel::~LoadingPanel() = default;
