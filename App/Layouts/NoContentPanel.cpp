/*
 * Lays out a picture above a message in system colours, with equal stretching spacers keeping the
 * pair in the middle. The picture starts empty, so the message stands alone until one is set.
 */
#include "Layouts/NoContentPanel.h"

#include <wx/intl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

NoContentPanel::NoContentPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                               long style)
    : wxPanel(parent, id, pos, size, style)
{
    // The system colours are read once, while the panel is being built.
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));

    auto* panelSizer = new wxBoxSizer(wxVERTICAL);
    panelSizer->Add(0, 0, 1, wxEXPAND, 5);

    m_logoBitmap = new wxStaticBitmap(this, wxID_ANY, wxNullBitmap, wxDefaultPosition, wxDefaultSize, 0);
    panelSizer->Add(m_logoBitmap, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);

    // The control keeps its own width and is centred by the sizer, so a longer message set later
    // needs a new Layout.
    m_messageText = new wxStaticText(this, wxID_ANY, _("Sign in to access your cloud content"),
                                     wxDefaultPosition, wxDefaultSize, 0);
    m_messageText->Wrap(-1);
    m_messageText->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
    panelSizer->Add(m_messageText, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);

    panelSizer->Add(0, 0, 1, wxEXPAND, 5);

    SetSizer(panelSizer);
    Layout();
}

NoContentPanel::~NoContentPanel() = default;
