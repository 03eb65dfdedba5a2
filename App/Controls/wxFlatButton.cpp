/*
 * Keeps a few state flags and two bitmaps, and derives the button's whole look from them at paint
 * time. The mouse handlers and setters change only that state and request a repaint; OnPaint then
 * layers background, highlight and bitmap. A click is queued on release rather than handled on the
 * spot. The tinted bitmap is a cache of the plain one, so the two must change together.
 */
#include "Controls/wxFlatButton.h"

#include <wx/dcclient.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/settings.h>

#include <memory>

wxFlatButton::wxFlatButton(wxWindow* parent, int id, const wxBitmap& bitmap, const wxPoint& pos,
                           const wxSize& size, long style, const wxValidator& validator, const wxString& name)
{
    // With this style the toolkit does not erase the background, so OnPaint has to cover the whole
    // client area itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Create(parent, id, bitmap, pos, size, style, validator, name);
}

wxFlatButton::~wxFlatButton() = default;

bool wxFlatButton::Create(wxWindow* parent, int id, const wxBitmap& bitmap, const wxPoint& pos,
                          const wxSize& size, long style, const wxValidator& validator, const wxString& name)
{
    if (!wxControl::Create(parent, id, pos, size, style | wxBORDER_NONE, validator, name))
        return false;

    m_bitmap = bitmap;
    // The best size depends on the bitmap, which the control did not have yet
    // when it was created.
    SetInitialSize(size);

    Bind(wxEVT_PAINT, &wxFlatButton::OnPaint, this);
    Bind(wxEVT_ENTER_WINDOW, &wxFlatButton::OnEnter, this);
    Bind(wxEVT_LEAVE_WINDOW, &wxFlatButton::OnLeave, this);
    Bind(wxEVT_LEFT_DOWN, &wxFlatButton::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &wxFlatButton::OnLeftUp, this);
    return true;
}

void wxFlatButton::SetBitmap(const wxBitmap& bitmap)
{
    m_bitmap = bitmap;
    // The tinted copy was made from the old bitmap; emptying it makes GetDrawBitmap build a new
    // one when next needed.
    m_toggledBitmap = wxNullBitmap;
    InvalidateBestSize();
    Refresh();
}

void wxFlatButton::SetValue(bool value)
{
    m_value = value;
    Refresh();
}

bool wxFlatButton::Enable(bool enable)
{
    const bool changed = wxControl::Enable(enable);
    Refresh();
    // Paints at once instead of waiting for the event loop, so the new state is visible before the
    // call returns.
    Update();
    return changed;
}

wxColour wxFlatButton::ToggleTint()
{
    // A fixed accent blue; there is no theme colour for toggled tools here.
    return wxColour(0, 122, 255);
}

wxSize wxFlatButton::DoGetBestClientSize() const
{
    // Logical size, not pixels: a 48x48 bitmap with scale factor 2 asks for 24x24.
    if (m_bitmap.IsOk())
        return m_bitmap.GetScaledSize();
    return wxSize(24, 24);
}

const wxBitmap& wxFlatButton::GetDrawBitmap()
{
    if (!m_value || !m_bitmap.IsOk())
        return m_bitmap;
    if (m_toggledBitmap.IsOk())
        return m_toggledBitmap;

    wxImage image = m_bitmap.ConvertToImage();
    const wxColour tint = ToggleTint();
    unsigned char* pixel = image.GetData();
    const long count = static_cast<long>(image.GetWidth()) * image.GetHeight();
    for (long i = 0; i < count; ++i, pixel += 3) {
        // Only exact black is replaced; (1,1,1) stays as it is. Alpha lies in a separate array, so
        // soft edges keep their transparency.
        if (pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 0) {
            pixel[0] = tint.Red();
            pixel[1] = tint.Green();
            pixel[2] = tint.Blue();
        }
    }
    m_toggledBitmap = wxBitmap(image, -1, m_bitmap.GetScaleFactor());
    return m_toggledBitmap;
}

void wxFlatButton::OnEnter(wxMouseEvent& event)
{
    m_hover = true;
    Refresh();
    event.Skip();
}

void wxFlatButton::OnLeave(wxMouseEvent& event)
{
    // Leaving also drops the press, and coming back with the mouse button still held does not
    // restore it.
    m_pressed = false;
    m_hover = false;
    Refresh();
    event.Skip();
}

void wxFlatButton::OnLeftDown(wxMouseEvent& event)
{
    m_pressed = true;
    Refresh();
    event.Skip();
}

void wxFlatButton::OnLeftUp(wxMouseEvent& event)
{
    if (m_hover && IsEnabled()) {
        wxCommandEvent click(wxEVT_BUTTON, GetId());
        click.SetInt(0);
        click.SetEventObject(this);
        // Queued, so its handler runs after this method has cleared the pressed state.
        AddPendingEvent(click);
    }
    m_pressed = false;
    Refresh();
    event.Skip();
}

void wxFlatButton::OnPaint(wxPaintEvent& WXUNUSED(event))
{
    wxPaintDC dc(this);
    const wxSize client = GetClientSize();
    dc.SetBrush(wxBrush(GetBackgroundColour()));
    // Grown on each side so that the outline falls outside the visible area: at scale 1, 24x24
    // becomes 26x26 starting at (-1,-1).
    dc.DrawRectangle(wxRect(client).Inflate(static_cast<int>(dc.GetContentScaleFactor())));

    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    if (!gc)
        return;

    const bool enabled = IsEnabled();
    if (enabled && (m_pressed || m_hover)) {
        // A press wins over hovering when both are set.
        const auto colour = m_pressed ? wxSYS_COLOUR_HIGHLIGHT : wxSYS_COLOUR_BTNSHADOW;
        gc->SetPen(*wxTRANSPARENT_PEN);
        gc->SetBrush(wxBrush(wxSystemSettings::GetColour(colour)));
        gc->DrawRectangle(0, 0, client.x, client.y);
    }

    // A button without a picture shows only its background and highlight.
    if (!m_bitmap.IsOk())
        return;
    if (enabled) {
        gc->DrawBitmap(GetDrawBitmap(), 0, 0, client.x, client.y);
        return;
    }

    // On pure black the colours stay and opacity drops to three quarters, so alpha 200 becomes
    // 150. Bitmaps without alpha fall through to the greyed version below. Neither disabled look
    // shows the toggle tint.
    if (GetBackgroundColour() == *wxBLACK) {
        wxImage image = m_bitmap.ConvertToImage();
        if (image.HasAlpha()) {
            unsigned char* alpha = image.GetAlpha();
            const long count = static_cast<long>(image.GetWidth()) * image.GetHeight();
            for (long i = 0; i < count; ++i)
                alpha[i] = static_cast<unsigned char>(alpha[i] * 0.75);
            gc->DrawBitmap(wxBitmap(image, -1, m_bitmap.GetScaleFactor()), 0, 0, client.x, client.y);
            return;
        }
    }
    gc->DrawBitmap(m_bitmap.ConvertToDisabled(255), 0, 0, client.x, client.y);
}
