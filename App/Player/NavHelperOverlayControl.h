#pragma once

#include "Platform/Media/OverlayPicture.h"

#include <wx/cursor.h>
#include <wx/event.h>
#include <wx/gdicmn.h>

#include <functional>
#include <string>

class wxWindow;

namespace Zida {
class RemuxNavHelper;
}

// The DVD menu overlay. The helper's sub-picture (menu buttons with their
// highlight, subtitles) and, in button-hint mode, the hint text are composed
// into the video inside the player's pipeline; this object turns the
// helper's picture into that overlay picture and takes the pointer and key
// input on the media control for the helper's buttons. Main thread, except
// TakeSubpicture.
class NavHelperOverlayControl {
public:
    // Binds motion, left clicks and keys on the control. `videoSize` is the
    // video's display size, of which the control shows an aspect-fitted
    // picture.
    NavHelperOverlayControl(wxWindow* control, std::function<wxSize()> videoSize);
    ~NavHelperOverlayControl();
    NavHelperOverlayControl(const NavHelperOverlayControl&) = delete;
    NavHelperOverlayControl& operator=(const NavHelperOverlayControl&) = delete;

    void SetNavHelper(Zida::RemuxNavHelper* helper);

    // A copy of the helper's current sub-picture (premultiplied) with the
    // hint text in hint mode; empty without a helper or a picture. Called on
    // any thread, but only while the helper holds its lock (from one of its
    // delegate calls), so the picture cannot change under the copy.
    Platform::OverlayPicture TakeSubpicture() const;

    // Where the video picture lies in the control (aspect fitted).
    wxRect GetPictureRect() const;

    void OnMotion(wxMouseEvent& event);
    void OnLeftClick(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);

private:
    // Tells the helper the picture's size and turns a control point into a
    // picture point.
    wxPoint ToPicture(const wxPoint& point) const;

    wxWindow* m_control;
    std::function<wxSize()> m_videoSize;
    Zida::RemuxNavHelper* m_navHelper = nullptr; // not owned
    wxCursor m_buttonCursor;
    std::string m_hintText;
};
