/*
 * A slider that draws itself and turns mouse and keys into scroll events. User input ends in
 * DoSetValue, which clamps, repaints and posts the events; SetValue takes the same way without
 * them. GetFilledWidth turns the value into pixels for the painting and the thumb's place, and
 * SetValueFromMousePos turns pixels back into a value. The flags for dragging and hovering, set by
 * the mouse handlers, decide what a motion does and whether the round thumb shows.
 */
#include "Controls/wxCustomSlider.h"

#include <wx/dcbuffer.h>
#include <wx/graphics.h>
#include <wx/settings.h>

#include <cmath>
#include <memory>

wxCustomSlider::wxCustomSlider(wxWindow* parent, int id, int value, int minValue, int maxValue,
                               ThumbStyle thumbStyle, const wxPoint& pos, const wxSize& size, long style,
                               const wxValidator& validator, const wxString& name)
    : m_thumbStyle(thumbStyle)
{
    // OnPaint fills the whole client area itself, so the toolkit need not erase it first.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetCursor(wxCursor(wxCURSOR_HAND));
    Create(parent, id, value, minValue, maxValue, thumbStyle, pos, size, style, validator, name);
}

wxCustomSlider::~wxCustomSlider()
{
    // A slider destroyed in the middle of a drag must not leave the toolkit
    // with a capture by a window that no longer exists.
    if (HasCapture())
        ReleaseMouse();
}

bool wxCustomSlider::Create(wxWindow* parent, int id, int value, int minValue, int maxValue,
                            ThumbStyle thumbStyle, const wxPoint& pos, const wxSize& size, long style,
                            const wxValidator& validator, const wxString& name)
{
    SetThumbStyle(thumbStyle);
    if (!wxControl::Create(parent, id, pos, size, style | wxBORDER_NONE, validator, name))
        return false;

    // The range comes before the value, which is clamped to it.
    SetRange(minValue, maxValue);
    SetValue(value);
    SetInitialSize(size);

    // Bound only once the window exists; a failed creation returns before this.
    Bind(wxEVT_PAINT, &wxCustomSlider::OnPaint, this);
    Bind(wxEVT_ENTER_WINDOW, &wxCustomSlider::OnEnter, this);
    Bind(wxEVT_LEAVE_WINDOW, &wxCustomSlider::OnLeave, this);
    Bind(wxEVT_LEFT_DOWN, &wxCustomSlider::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &wxCustomSlider::OnLeftUp, this);
    Bind(wxEVT_MOTION, &wxCustomSlider::OnMotion, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &wxCustomSlider::OnCaptureLost, this);
    Bind(wxEVT_KEY_DOWN, &wxCustomSlider::OnKeyDown, this);
    return true;
}

int wxCustomSlider::GetValue() const
{
    return m_value;
}

void wxCustomSlider::SetValue(int value)
{
    // Without events, so a scroll handler may set the value and not set off another round.
    DoSetValue(value, false);
}

void wxCustomSlider::SetRange(int minValue, int maxValue)
{
    // The value is brought into the new range by its next change.
    m_minimum = minValue;
    m_maximum = maxValue;
}

int wxCustomSlider::GetMin() const
{
    return m_minimum;
}

int wxCustomSlider::GetMax() const
{
    return m_maximum;
}

void wxCustomSlider::SetLineSize(int lineSize)
{
    m_lineSize = lineSize;
}

void wxCustomSlider::SetPageSize(int pageSize)
{
    m_pageSize = pageSize;
}

int wxCustomSlider::GetLineSize() const
{
    return m_lineSize;
}

int wxCustomSlider::GetPageSize() const
{
    return m_pageSize;
}

void wxCustomSlider::SetThumbLength(int lenPixels)
{
    m_thumbLength = lenPixels;
}

int wxCustomSlider::GetThumbLength() const
{
    return m_thumbLength;
}

void wxCustomSlider::SetThumbStyle(ThumbStyle thumbStyle)
{
    m_thumbStyle = thumbStyle;
    Layout();
}

void wxCustomSlider::SetThumbColor(const wxColour& colour)
{
    m_thumbColour = colour;
    Refresh();
}

wxSize wxCustomSlider::DoGetBestClientSize() const
{
    return wxSize(80, 14);
}

int wxCustomSlider::Clamp(int value) const
{
    if (value > m_maximum)
        return m_maximum;
    if (value < m_minimum)
        return m_minimum;
    return value;
}

int wxCustomSlider::GetFilledWidth() const
{
    const int span = m_maximum - m_minimum;
    // An empty range has nothing to fill.
    if (m_value == 0 || span == 0)
        return 0;
    const double width = GetClientSize().x;
    // Amounts to width * value / span: at 200 pixels, a range of 0 to 100 and a value of 25, 200 /
    // (100 / 25) = 50.
    return static_cast<int>(std::trunc(width / (static_cast<double>(span) / m_value)));
}

wxRect wxCustomSlider::GetThumbRect() const
{
    const wxSize client = GetClientSize();
    const int filled = GetFilledWidth();
    // The block is 6 pixels wide whatever the height; the round thumb is as wide as the control is
    // high, 14 at the best size.
    const int half = m_thumbStyle == ThumbStyleBlock ? 3 : client.y / 2;
    wxRect rect(filled - half, 0, 2 * half, client.y);
    // Keeps the whole thumb visible at both ends. wxRect's right edge is x + width - 1, so in 80
    // pixels a block 6 wide stops at x = 73, with its right edge on 78.
    if (rect.x < 0)
        rect.x = 0;
    else if (rect.GetRight() > client.x - 2)
        rect.x = client.x - 2 - (rect.width - 1);
    return rect;
}

void wxCustomSlider::SetValueFromMousePos(const wxPoint& pos)
{
    const int width = GetClientSize().x;
    // The way back from GetFilledWidth: at 200 pixels and a range of 0 to 100, x = 50 gives 100 /
    // (200 / 50) = 25.
    double raw = 0;
    // A control without width points at its start.
    if (pos.x != 0 && width > 0)
        raw = std::trunc((m_maximum - m_minimum) / (static_cast<double>(width) / pos.x));
    int value;
    // During a drag the pointer may be far outside the control; the number is held within the
    // range before it is cast to int.
    if (raw < m_minimum)
        value = m_minimum;
    else if (raw > m_maximum)
        value = m_maximum;
    else
        value = static_cast<int>(raw);
    DoSetValue(value, true);
}

// The events go out even when the clamped value is the old one: another step up at the maximum
// posts the track, changed and bottom events again.
void wxCustomSlider::DoSetValue(int value, bool sendEvents)
{
    m_value = Clamp(value);
    Refresh();
    if (!sendEvents)
        return;

    PostScrollEvent(wxEVT_SCROLL_THUMBTRACK, m_value);
    PostScrollEvent(wxEVT_SCROLL_CHANGED, m_value);
    // When minimum and maximum are equal, the top event alone is sent.
    if (m_value == m_minimum)
        PostScrollEvent(wxEVT_SCROLL_TOP, m_value);
    else if (m_value == m_maximum)
        PostScrollEvent(wxEVT_SCROLL_BOTTOM, m_value);
}

void wxCustomSlider::ThumbRelease()
{
    m_dragging = false;
    PostScrollEvent(wxEVT_SCROLL_THUMBRELEASE, m_value);
}

void wxCustomSlider::PostScrollEvent(wxEventType type, int position)
{
    wxScrollEvent event(type, GetId(), position, 0);
    event.SetEventObject(this);
    // Queued, not handled at once: handlers run after the current mouse or key handler is done. By
    // then the value may have moved on, so the event carries its own position.
    AddPendingEvent(event);
}

void wxCustomSlider::DoEnable(bool enable)
{
    wxSliderBase::DoEnable(enable);
    // A disabled slider shows no thumb, even under the mouse.
    if (!enable) {
        m_hover = false;
        m_thumbHover = false;
    }
    Refresh();
}

void wxCustomSlider::OnEnter(wxMouseEvent& event)
{
    if (!IsEnabled())
        return;
    m_hover = true;
    Refresh();
    event.Skip();
}

void wxCustomSlider::OnLeave(wxMouseEvent& event)
{
    // While dragging, the thumb stays visible outside the window; OnLeftUp or OnCaptureLost
    // settles the hover state afterwards.
    if (!m_dragging) {
        m_hover = false;
        m_thumbHover = false;
        Refresh();
    }
    event.Skip();
}

void wxCustomSlider::OnLeftDown(wxMouseEvent& event)
{
    if (!IsEnabled())
        return;
    m_dragging = true;
    // A press anywhere moves the value there at once, and the drag goes on from that point.
    SetValueFromMousePos(event.GetPosition());
    // With the capture, motion and release still arrive when the pointer is outside the window.
    if (!HasCapture())
        CaptureMouse();
    event.Skip();
}

void wxCustomSlider::OnMotion(wxMouseEvent& event)
{
    if (m_dragging) {
        SetValueFromMousePos(event.GetPosition());
    } else {
        const bool overThumb = GetThumbRect().Contains(event.GetPosition());
        // Repaints only when the pointer crosses the thumb's edge, not at each motion.
        if (overThumb != m_thumbHover) {
            m_thumbHover = overThumb;
            Refresh();
        }
    }
    event.Skip();
}

void wxCustomSlider::OnLeftUp(wxMouseEvent& event)
{
    if (m_dragging) {
        // The capture may already be gone when the system took it away.
        if (HasCapture())
            ReleaseMouse();
        // OnLeave ignored the pointer leaving during the drag, so a release outside has to end the
        // hover here.
        if (!wxRect(GetClientSize()).Contains(event.GetPosition()))
            m_hover = false;
    }
    ThumbRelease();
    Refresh();
    event.Skip();
}

void wxCustomSlider::OnCaptureLost(wxMouseCaptureLostEvent& event)
{
    if (!m_dragging) {
        event.Skip();
        return;
    }
    // The drag ends as with a release: the value reached so far stays, and listeners still get
    // their release event.
    m_hover = false;
    ThumbRelease();
}

void wxCustomSlider::OnKeyDown(wxKeyEvent& event)
{
    switch (event.GetKeyCode()) {
    case WXK_LEFT:
        // Steps may overshoot, as DoSetValue clamps: with a maximum of 100 and a line size of 10,
        // Right at 95 gives 100.
        DoSetValue(m_value - m_lineSize, true);
        break;
    case WXK_RIGHT:
        DoSetValue(m_value + m_lineSize, true);
        break;
    case WXK_PAGEUP:
        DoSetValue(m_value + m_pageSize, true);
        break;
    case WXK_PAGEDOWN:
        DoSetValue(m_value - m_pageSize, true);
        break;
    default:
        // Keys not used here are passed on, so that Tab can still move the focus.
        event.Skip();
        break;
    }
}

void wxCustomSlider::OnPaint(wxPaintEvent& WXUNUSED(event))
{
    wxBufferedPaintDC dc(this, wxBUFFER_CLIENT_AREA);
    // Declared after dc and so destroyed before it: the context has to finish its drawing before
    // dc's destructor copies the buffer to the window.
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    if (!gc)
        return;

    const wxSize client = GetClientSize();
    dc.SetBrush(wxBrush(GetBackgroundColour()));
    // Inflated so that the outline drawn by the DC's pen falls outside the visible area.
    dc.DrawRectangle(wxRect(client).Inflate(2));

    // Five pixels stay free above and below: at a height of 14 the track is 4 high, or 6 with the
    // outline a white thumb brings.
    wxRect track(2, 5, client.x - 4, client.y - 10);
    if (m_thumbColour == *wxWHITE) {
        gc->SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_3DDKSHADOW), 1));
        track.Inflate(0, 1);
    }

    const wxColour shadow = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
    const wxColour highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    if (m_thumbStyle == ThumbStyleBlock) {
        gc->SetBrush(wxBrush(shadow));
        gc->DrawRectangle(track.x, track.y, track.width, track.height);
    } else {
        const int filled = GetFilledWidth();
        // A slider that takes no clicks shows its position in grey, not in
        // the colour of a control that can be used.
        gc->SetBrush(wxBrush(IsEnabled() ? highlight : wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT)));
        gc->DrawRectangle(track.x, track.y, filled, track.height);
        gc->SetBrush(wxBrush(wxColour(shadow.Red(), shadow.Green(), shadow.Blue(), 254)));
        // Drawn second, it covers the 2 pixels by which the filled part, starting at 2, runs past
        // the filled width. It keeps the full track width, and the window's edge cuts off what is
        // too much.
        gc->DrawRectangle(filled, track.y, track.width, track.height);
    }
    // Ends the track's outline, which the block would otherwise get too.
    gc->SetPen(wxNullPen);

    if (m_thumbStyle == ThumbStyleBlock) {
        const wxRect thumb = GetThumbRect();
        gc->SetBrush(wxBrush(m_thumbColour));
        gc->DrawRectangle(thumb.x, thumb.y, thumb.width, thumb.height);
    } else if (m_hover) {
        // Half of the 4-pixel pen falls outside the ellipse, so 2 pixels less on each side keep
        // the ring within the thumb's rectangle.
        const wxRect ring = GetThumbRect().Deflate(2);
        gc->SetPen(wxPen(m_thumbColour, 4));
        gc->SetBrush(m_thumbHover ? wxBrush(highlight) : *wxTRANSPARENT_BRUSH);
        gc->DrawEllipse(ring.x, ring.y, ring.width, ring.height);
    }
}
