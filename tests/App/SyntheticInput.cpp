/*
 * Builds mouse and key events and hands them straight to a window's handlers, and runs pending
 * events and repaints on demand.
 */
#include "SyntheticInput.h"

#include <wx/app.h>
#include <wx/window.h>

#include "support/Polling.h"

void SendMouse(wxWindow* window, wxEventType type, int x, int y)
{
    wxMouseEvent event(type);
    event.m_x = x;
    event.m_y = y;
    // A motion counts as a drag with the left button held.
    event.m_leftDown = type == wxEVT_LEFT_DOWN || type == wxEVT_MOTION;
    event.SetId(window->GetId());
    event.SetEventObject(window);
    window->ProcessWindowEvent(event);
}

void SendKey(wxWindow* window, int keyCode)
{
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = keyCode;
    event.SetId(window->GetId());
    event.SetEventObject(window);
    window->ProcessWindowEvent(event);
}

void DeliverPostedEvents()
{
    wxTheApp->ProcessPendingEvents();
}

bool PaintNow(wxWindow* window, const int& paintCount)
{
    // The caller's paint handler raises paintCount during Yield; the reference lets the condition
    // see the change.
    const int before = paintCount;
    window->Refresh();
    return VornTest::waitUntil([&] {
        wxTheApp->Yield(true);
        return paintCount > before;
    });
}
