#pragma once

#include <wx/panel.h>

class wxDataViewListCtrl;
class wxStaticText;

// Layout of the Subscriptions preferences page: a heading and a read-only
// list with the columns Name, Description, Cancellation Date, Billing Date
// and Price.
class SubscriptionsPanel : public wxPanel
{
public:
    SubscriptionsPanel(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                       const wxSize& size = wxSize(500, 300), long style = wxTAB_TRAVERSAL);

    wxStaticText* m_headingText;
    wxDataViewListCtrl* m_subscriptionList;

private:
    // The width, widened where the title would be cut.
    int HeaderWidth(const wxString& title, int width) const;
};
