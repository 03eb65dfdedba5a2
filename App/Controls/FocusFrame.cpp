/*
 * GTK's focus signals set a flag and invalidate the area round the control on its parent; the
 * parent's next paint event draws the outline from that flag. The signals and the parent's binding
 * hold a bare pointer to the object, so it undoes them before it deletes itself in the control's
 * destroy event.
 */
#include "Controls/FocusFrame.h"

#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/window.h>

namespace {

constexpr int MarginDIP = 2;

} // namespace

int FocusFrame::Margin(const wxWindow* parent)
{
    return parent->FromDIP(MarginDIP);
}

void FocusFrame::Around(wxWindow* control, GtkWidget* focusWidget)
{
    // Owned by the control: it ends with it.
    new FocusFrame(control, focusWidget);
}

FocusFrame::FocusFrame(wxWindow* control, GtkWidget* focusWidget)
    : m_control(control)
    , m_focusWidget(focusWidget)
{
    g_signal_connect(focusWidget, "focus-in-event", G_CALLBACK(OnFocusIn), this);
    g_signal_connect(focusWidget, "focus-out-event", G_CALLBACK(OnFocusOut), this);
    m_control->GetParent()->Bind(wxEVT_PAINT, &FocusFrame::OnParentPaint, this);
    m_control->Bind(wxEVT_DESTROY, &FocusFrame::OnControlDestroy, this);
}

gboolean FocusFrame::OnFocusIn(GtkWidget*, GdkEventFocus*, gpointer frame)
{
    static_cast<FocusFrame*>(frame)->Show(true);
    return FALSE;
}

gboolean FocusFrame::OnFocusOut(GtkWidget*, GdkEventFocus*, gpointer frame)
{
    static_cast<FocusFrame*>(frame)->Show(false);
    return FALSE;
}

void FocusFrame::Show(bool focused)
{
    if (focused == m_focused)
        return;
    m_focused = focused;
    wxWindow* const parent = m_control->GetParent();
    // The area reaches a whole margin out, so the outline is covered both when it appears and when
    // it must be wiped.
    parent->RefreshRect(m_control->GetRect().Inflate(Margin(parent)));
}

void FocusFrame::OnParentPaint(wxPaintEvent&)
{
    wxWindow* const parent = m_control->GetParent();
    // Made even when nothing is drawn: a wxEVT_PAINT handler has to create a paint DC.
    wxPaintDC dc(parent);
    if (!m_focused || !m_control->IsShown())
        return;
    const int margin = Margin(parent);
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT), margin));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    // A pen draws centred on the line: half the margin out from the control.
    const wxRect around = m_control->GetRect().Inflate(margin - margin / 2);
    dc.DrawRectangle(around);
}

void FocusFrame::OnControlDestroy(wxWindowDestroyEvent& event)
{
    event.Skip();
    // Destroy events of child windows travel up to the control too; they must not end the frame.
    if (event.GetEventObject() != m_control)
        return;
    g_signal_handlers_disconnect_by_data(m_focusWidget, this);
    // The parent may go on painting after the control is gone, and would then call a deleted
    // object.
    m_control->GetParent()->Unbind(wxEVT_PAINT, &FocusFrame::OnParentPaint, this);
    delete this;
}
