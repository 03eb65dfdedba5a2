#pragma once

#include <wx/gdicmn.h>

#include <initializer_list>

class wxWindow;

namespace VornTest {

// Keyboard and pointer input through the X server's test extension, as a
// person's hands give it: the server sends it to the window it picks by its
// own focus and pointer position, past the window manager and the toolkit's
// grabs and popups, so a test sees where a key or a click really lands. The
// toolkit's display connection carries it; the caller runs the event loop
// until the window shows the effect.
namespace XInput {

// Whether the display offers the test extension.
bool available();

// Moves the pointer to a point of the window's client area.
void move(wxWindow* window, const wxPoint& at);

// Moves the pointer to a point of the window's client area and presses and
// releases the button there (1 left, 3 right).
void click(wxWindow* window, const wxPoint& at, int button = 1);

// Moves the pointer to a point of the window's client area and presses the
// button there; it stays held (a drag) until release. A window manager that
// takes the press first may give the window the moves made meanwhile: a
// drag waits for the press's effect before it moves on.
void press(wxWindow* window, const wxPoint& at, int button = 1);
void release(int button = 1);

// Presses and releases the key of an X keysym (XK_Down, XK_space, XK_m),
// with the keys of the modifier keysyms (XK_Control_L, XK_Alt_L) held down.
void key(unsigned long keysym, std::initializer_list<unsigned long> held = {});

} // namespace XInput
} // namespace VornTest
