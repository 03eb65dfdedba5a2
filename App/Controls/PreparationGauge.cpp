/*
 * One paint handler draws two states, told apart by m_pulse: at -1 the bar is filled to m_value
 * percent, from 0 up a block stands at that step of its way. SetValue and Pulse switch the state
 * and ask for a repaint, so either may follow the other.
 */
#include "Controls/PreparationGauge.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include <algorithm>

namespace {

// The travelling block is a fifth of the bar and moves a twentieth of the
// rest each pulse, then back.
constexpr int BlockPercent = 20;
constexpr int PulseSteps = 20;

} // namespace

PreparationGauge::PreparationGauge(wxWindow* parent, const wxString& name)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE, name)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &PreparationGauge::OnPaint, this);
}

void PreparationGauge::SetValue(int percent)
{
    m_value = std::clamp(percent, 0, 100);
    m_pulse = -1;
    Refresh();
}

void PreparationGauge::Pulse()
{
    // From -1 the first pulse gives step 0; the steps run to 39 and start again at 0.
    m_pulse = (m_pulse + 1) % (2 * PulseSteps);
    Refresh();
}

wxSize PreparationGauge::DoGetBestClientSize() const
{
    return FromDIP(wxSize(200, 6));
}

void PreparationGauge::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
    dc.DrawRectangle(wxRect(size));

    int from = 0;
    int width = size.x * m_value / 100;
    if (IsPulsing()) {
        // Steps past 20 count back: 25 stands where 15 did. In a bar 200 wide the block is 40
        // wide, and step 15 puts it at 160 * 15 / 20 = 120.
        const int step = m_pulse < PulseSteps ? m_pulse : 2 * PulseSteps - m_pulse;
        width = size.x * BlockPercent / 100;
        from = (size.x - width) * step / PulseSteps;
    }
    if (width <= 0)
        return;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)));
    dc.DrawRectangle(from, 0, width, size.y);
}
