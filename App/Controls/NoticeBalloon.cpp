#include "Controls/NoticeBalloon.h"

#include <wx/dcclient.h>
#include <wx/pen.h>
#include <wx/sizer.h>
#include <wx/settings.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>

NoticeBalloon* NoticeBalloon::ShowFor(wxWindow* control, const wxString& title, const wxString& message,
                                      const wxArtID& icon)
{
    for (wxWindow* child : control->GetChildren()) {
        if (auto* shown = dynamic_cast<NoticeBalloon*>(child)) {
            shown->Destroy();
            break;
        }
    }
    auto* balloon = new NoticeBalloon(control, title, message, icon);
    balloon->Position(control->GetScreenPosition(), wxSize(0, control->GetSize().y));
    balloon->Show();
    balloon->m_timeout.StartOnce(ShownMilliseconds);
    return balloon;
}

NoticeBalloon::NoticeBalloon(wxWindow* control, const wxString& title, const wxString& message,
                             const wxArtID& icon)
    : wxPopupWindow(control)
    , m_timeout(this)
{
    Build(title, message, icon);
    FollowControl(control);
    Bind(wxEVT_TIMER, &NoticeBalloon::OnTimeout, this);
}

void NoticeBalloon::Build(const wxString& title, const wxString& message, const wxArtID& icon)
{
    // Set before the children are made, which inherit them.
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));

    auto* texts = new wxBoxSizer(wxVERTICAL);
    auto* heading = new wxStaticText(this, wxID_ANY, title);
    heading->SetFont(heading->GetFont().Bold());
    texts->Add(heading, wxSizerFlags().Border(wxBOTTOM));
    texts->Add(new wxStaticText(this, wxID_ANY, message));

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    const wxBitmapBundle picture = wxArtProvider::GetBitmapBundle(icon, wxART_MESSAGE_BOX);
    if (picture.IsOk())
        row->Add(new wxStaticBitmap(this, wxID_ANY, picture), wxSizerFlags().Border(wxRIGHT));
    row->Add(texts, wxSizerFlags(1));

    auto* frame = new wxBoxSizer(wxVERTICAL);
    frame->Add(row, wxSizerFlags(1).Expand().DoubleBorder());
    SetSizerAndFit(frame);

    Bind(wxEVT_PAINT, &NoticeBalloon::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &NoticeBalloon::OnClick, this);
    for (wxWindow* child : GetChildren())
        child->Bind(wxEVT_LEFT_DOWN, &NoticeBalloon::OnClick, this);
}

void NoticeBalloon::FollowControl(wxWindow* control)
{
    // Bound with the balloon as the handler: the toolkit drops these
    // bindings when the balloon goes.
    control->Bind(wxEVT_KEY_DOWN, &NoticeBalloon::OnControlKey, this);
    control->Bind(wxEVT_TEXT, &NoticeBalloon::OnControlText, this);
    control->Bind(wxEVT_KILL_FOCUS, &NoticeBalloon::OnControlFocusLost, this);
    // A pop-up stays where it was put on the screen: it goes when its
    // window moves away from under it or is left for another.
    if (wxWindow* window = wxGetTopLevelParent(control)) {
        window->Bind(wxEVT_MOVE, &NoticeBalloon::OnWindowMoved, this);
        window->Bind(wxEVT_SIZE, &NoticeBalloon::OnWindowMoved, this);
        window->Bind(wxEVT_ICONIZE, &NoticeBalloon::OnWindowMoved, this);
        window->Bind(wxEVT_ACTIVATE, &NoticeBalloon::OnWindowActivated, this);
    }
}

void NoticeBalloon::Dismiss()
{
    m_timeout.Stop();
    Hide();
}

void NoticeBalloon::OnControlKey(wxKeyEvent& event)
{
    Dismiss();
    event.Skip();
}

void NoticeBalloon::OnControlText(wxCommandEvent& event)
{
    Dismiss();
    event.Skip();
}

void NoticeBalloon::OnControlFocusLost(wxFocusEvent& event)
{
    Dismiss();
    event.Skip();
}

void NoticeBalloon::OnPaint(wxPaintEvent&)
{
    // An outline of its own: GTK draws no border around a pop-up, and the
    // note would melt into a list of the same colour below it.
    wxPaintDC dc(this);
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(GetClientRect());
}

void NoticeBalloon::OnClick(wxMouseEvent&)
{
    Dismiss();
}

void NoticeBalloon::OnWindowMoved(wxEvent& event)
{
    Dismiss();
    event.Skip();
}

void NoticeBalloon::OnWindowActivated(wxActivateEvent& event)
{
    if (!event.GetActive())
        Dismiss();
    event.Skip();
}

void NoticeBalloon::OnTimeout(wxTimerEvent&)
{
    Dismiss();
}
