/*
 * Fills a list panel with one row for each subscription the manager holds. CreateWindow gets the
 * texts of a row from RowOf, which needs no window, and appends them as they come, so the order of
 * RowOf's texts is the order of the list's columns. Changes made to the subscriptions later do not
 * reach a panel already built.
 */
#include "Frames/PrefsPageSubscriptions.h"

#include "Components/ResourceUtil.h"
#include "Layouts/SubscriptionsPanel.h"

#include "manager/ContentManager.h"
#include "manager/ContentSubscription.h"

#include <wx/dataview.h>
#include <wx/datetime.h>
#include <wx/intl.h>

namespace {

// The locale's date, without time of day, of a time stamp in microseconds.
wxString DateOf(const Poco::Timestamp& time)
{
    // The integer division drops the fraction of a second: 1,500,000 microseconds become 1 second.
    return wxDateTime(static_cast<time_t>(time.epochMicroseconds() / 1000000)).Format("%x");
}

} // namespace

PrefsPageSubscriptions::PrefsPageSubscriptions(Zida::ContentManager& manager) : m_manager(manager) {}

wxString PrefsPageSubscriptions::GetName() const
{
    return _("Subscriptions");
}

// This is not a stock page, so it has to bring its own icon.
wxBitmap PrefsPageSubscriptions::GetLargeIcon() const
{
    return GetBitmapFromResource("shop", 0);
}

std::vector<wxString> PrefsPageSubscriptions::RowOf(const Zida::ContentSubscription& subscription)
{
    std::vector<wxString> row{wxStrFromStd(subscription.title), wxStrFromStd(subscription.description)};
    if (!subscription.active) {
        // Three cells, two of them blank, keep an inactive row at the same five cells as an active
        // one.
        row.insert(row.end(), {_("Inactive"), wxString(), wxString()});
        return row;
    }
    row.push_back(DateOf(subscription.cancelationDate));
    row.push_back(DateOf(subscription.nextBillingDate));
    // A charge of 9.5 in EUR gives "9.50 EUR" where the locale uses a decimal point; a charge of
    // zero leaves the cell blank.
    row.push_back(subscription.chargeForNextBillingDate > 0
                      ? wxString::Format("%.2f %s", subscription.chargeForNextBillingDate,
                                         wxString(subscription.currency.c_str(), wxConvLibc))
                      : wxString());
    return row;
}

wxWindow* PrefsPageSubscriptions::CreateWindow(wxWindow* parent)
{
    auto* panel = new SubscriptionsPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(500, 300), wxTAB_TRAVERSAL);
    for (const Zida::ContentSubscription& subscription : m_manager.getSubscriptions()) {
        wxVector<wxVariant> values;
        for (const wxString& text : RowOf(subscription))
            values.push_back(wxVariant(text));
        panel->m_subscriptionList->AppendItem(values);
    }
    return panel;
}
