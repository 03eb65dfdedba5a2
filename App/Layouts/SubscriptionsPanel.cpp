/*
 * Builds a page with a heading and a text list whose cells cannot be edited. The list is created
 * before its columns, because HeaderWidth measures titles with the list's own font. No rows are
 * added here.
 */
#include "Layouts/SubscriptionsPanel.h"

#include <wx/dataview.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

namespace {

// Room beside a column title: the header's padding and its sort arrow.
constexpr int HEADER_PADDING = 32;

} // namespace

// Returns the larger of the requested width and the measured title plus padding. With a requested
// width of 105, a title 60 pixels wide gives 92 and the column stays at 105, while one of 90
// pixels gives 122 and widens it.
int SubscriptionsPanel::HeaderWidth(const wxString& title, int width) const
{
    return std::max(width, m_subscriptionList->GetTextExtent(title).x + HEADER_PADDING);
}

SubscriptionsPanel::SubscriptionsPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                       long style)
    : wxPanel(parent, id, pos, size, style)
{
    auto* mainSizer = new wxBoxSizer(wxVERTICAL);
    m_headingText = new wxStaticText(this, wxID_ANY, _("Subscriptions in this account"));
    m_headingText->Wrap(-1);
    mainSizer->Add(m_headingText, 0, wxALL, 5);

    m_subscriptionList = new wxDataViewListCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxDV_HORIZ_RULES);
    const int resizable = wxDATAVIEW_COL_RESIZABLE;
    m_subscriptionList->AppendTextColumn(_("Name"), wxDATAVIEW_CELL_INERT, wxCOL_WIDTH_DEFAULT,
                                         wxALIGN_LEFT, resizable);
    m_subscriptionList->AppendTextColumn(_("Description"), wxDATAVIEW_CELL_INERT,
                                         wxCOL_WIDTH_DEFAULT, wxALIGN_LEFT, resizable);
    // The title is measured after translation, so a longer wording in another language still fits.
    m_subscriptionList->AppendTextColumn(_("Cancellation Date"), wxDATAVIEW_CELL_INERT,
                                         HeaderWidth(_("Cancellation Date"), 105), wxALIGN_LEFT, resizable);
    m_subscriptionList->AppendTextColumn(_("Billing Date"), wxDATAVIEW_CELL_INERT,
                                         HeaderWidth(_("Billing Date"), 90), wxALIGN_LEFT, resizable);
    // Right-aligned so that the ends of the amounts line up.
    m_subscriptionList->AppendTextColumn(_("Price"), wxDATAVIEW_CELL_INERT, wxCOL_WIDTH_DEFAULT,
                                         wxALIGN_RIGHT, resizable);
    mainSizer->Add(m_subscriptionList, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);

    SetSizer(mainSizer);
    Layout();
}
