/*
 * Turns pointer and key gestures into XTest requests on GDK's display connection. A click is built
 * from a press and a release, and a press from a move, so the pointer is in place before the
 * button goes down. Each gesture ends with XSync, which returns once the server has processed the
 * requests.
 */
#include "support/toolkit/XInput.h"

#include <wx/window.h>

#include <gdk/gdkx.h>
#include <X11/extensions/XTest.h>

namespace VornTest {
namespace XInput {
namespace {

Display* display()
{
    return GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
}

void sendKey(Display* x, unsigned long keysym, bool down)
{
    // The server takes keycodes, so a keysym that needs Shift on the keyboard must have Shift
    // among the held keys.
    XTestFakeKeyEvent(x, XKeysymToKeycode(x, keysym), down ? True : False, CurrentTime);
}

} // namespace

bool available()
{
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    return display() && XTestQueryExtension(display(), &eventBase, &errorBase, &major, &minor);
}

void move(wxWindow* window, const wxPoint& at)
{
    const wxPoint screen = window->ClientToScreen(at);
    // XTest takes screen coordinates; -1 means the screen the pointer is on.
    XTestFakeMotionEvent(display(), -1, screen.x, screen.y, CurrentTime);
    XSync(display(), False);
}

void press(wxWindow* window, const wxPoint& at, int button)
{
    move(window, at);
    XTestFakeButtonEvent(display(), static_cast<unsigned>(button), True, CurrentTime);
    XSync(display(), False);
}

void release(int button)
{
    XTestFakeButtonEvent(display(), static_cast<unsigned>(button), False, CurrentTime);
    XSync(display(), False);
}

void click(wxWindow* window, const wxPoint& at, int button)
{
    press(window, at, button);
    release(button);
}

void key(unsigned long keysym, std::initializer_list<unsigned long> held)
{
    Display* x = display();
    for (unsigned long modifier : held)
        sendKey(x, modifier, true);
    sendKey(x, keysym, true);
    sendKey(x, keysym, false);
    // Released in reverse: Control, Alt go down, then Alt, Control come up.
    for (auto modifier = std::rbegin(held); modifier != std::rend(held); ++modifier)
        sendKey(x, *modifier, false);
    XSync(x, False);
}

} // namespace XInput
} // namespace VornTest
