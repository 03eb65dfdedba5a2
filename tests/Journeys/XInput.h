#pragma once

// Real input through the XTest extension: the X server takes the clicks
// and key presses as it takes those of a mouse and a keyboard, so they go
// through the window manager and the toolkit as a person's would.

#include "XDisplay.h"

#include <string>

namespace VornJourney {

class XInput {
public:
    // Throws std::runtime_error when the display has no XTest extension.
    explicit XInput(const XDisplay& display);

    // A left click at a point of the screen.
    void click(int x, int y);
    // A left click at a point of the window's client area.
    void clickIn(WindowId window, int x, int y);
    // The pointer moved to a point of the screen, and the left button
    // pressed or let go there: the parts of a drag, which the test paces
    // by what the dragged-from program tells.
    void movePointer(int x, int y);
    void leftButton(bool down);
    // Keys pressed together, named by their keysyms joined with '+':
    // "Return", "alt+a", "ctrl+q", "alt+F4".
    void press(const std::string& chord);
    // Types printable ASCII text key by key (Shift where the character needs it).
    void type(const std::string& text);
    // Gives the window the keyboard by a click on its title bar unless it
    // has it; false when the window manager did not make it the active
    // window in time.
    bool focus(WindowId window);
    // Clicks the close button of the window's title bar: the window manager
    // asks the program to close it with WM_DELETE_WINDOW. False when the
    // window has no title bar.
    bool closeThroughWindowManager(WindowId window);

private:
    void key(unsigned long keysym, bool shifted);
    void sync();

    const XDisplay& m_display;
};

} // namespace VornJourney
