#pragma once

#include <wx/artprov.h>
#include <wx/popupwin.h>
#include <wx/timer.h>

class wxActivateEvent;
class wxCommandEvent;
class wxFocusEvent;
class wxKeyEvent;
class wxMouseEvent;
class wxPaintEvent;

// A note just below a control: an icon, a bold title and a message. It never
// takes the keyboard or the pointer (the toolkit's own balloons grab both on
// GTK and swallow what is typed until a click closes them), so a person
// reads it and goes on typing into the control. It goes at the control's
// next key or change of text, when the control loses the focus, at a click
// on it, when its window moves or is left, and after a while. Its colours
// are the theme's text and text-background pair, readable in light and dark
// themes alike. A control shows one note at a time: a new one replaces it.
class NoticeBalloon : public wxPopupWindow {
public:
    // How long a note stays when nothing else ends it.
    static constexpr int ShownMilliseconds = 10000;

    // Shows the note below the control, which owns it; the icon is an art
    // id (wxART_INFORMATION, wxART_WARNING).
    static NoticeBalloon* ShowFor(wxWindow* control, const wxString& title, const wxString& message,
                                  const wxArtID& icon);

private:
    NoticeBalloon(wxWindow* control, const wxString& title, const wxString& message, const wxArtID& icon);

    void Build(const wxString& title, const wxString& message, const wxArtID& icon);
    void FollowControl(wxWindow* control);
    void Dismiss();

    void OnControlKey(wxKeyEvent& event);
    void OnControlText(wxCommandEvent& event);
    void OnControlFocusLost(wxFocusEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnClick(wxMouseEvent& event);
    void OnWindowMoved(wxEvent& event);
    void OnWindowActivated(wxActivateEvent& event);
    void OnTimeout(wxTimerEvent& event);

    wxTimer m_timeout;
};
