/*
 * Builds the probe's frame and collects the names its event hooks report, which TakeCalls hands
 * over in one batch; no hook skips its event, so wx's further handling ends there.
 */
#include "ContentListProbe.h"

#include <wx/dcclient.h>
#include <wx/hyperlink.h>
#include <wx/panel.h>

// With no parent window to delete the frame, whoever creates it has to call Destroy.
ContentListProbe::ContentListProbe()
    : ContentList(nullptr, wxID_ANY, "Vorn Player", wxDefaultPosition, wxSize(800, 550),
                  wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL | wxWANTS_CHARS)
{
}

std::vector<std::string> ContentListProbe::TakeCalls()
{
    std::vector<std::string> calls;
    // The swap leaves the member empty, so a second call straight after returns an empty list.
    calls.swap(m_calls);
    return calls;
}

void ContentListProbe::Called(const char* name, wxEvent& WXUNUSED(event))
{
    m_calls.emplace_back(name);
}

void ContentListProbe::OnDownloadSuspendClicked(wxHyperlinkEvent& event)
{
    Called("OnDownloadSuspendClicked", event);
}

void ContentListProbe::OnDownloadCancelClicked(wxHyperlinkEvent& event)
{
    Called("OnDownloadCancelClicked", event);
}

void ContentListProbe::OnShopLinkClicked(wxHyperlinkEvent& event)
{
    Called("OnShopLinkClicked", event);
}

void ContentListProbe::metaDataPanelPaint(wxPaintEvent& event)
{
    // A paint handler must validate the window, or the toolkit paints again.
    wxPaintDC dc(m_metaDataPanel);
    Called("metaDataPanelPaint", event);
}
