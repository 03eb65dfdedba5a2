#pragma once

class wxWindow;

// A modal dialog shown over a window that the window manager is still
// taking in (shown, not yet activated) leaves that window laid out by GTK no
// more until its next resize: its controls keep the places of the first
// layout (a panel drawn over its neighbour, a control without a place that
// takes no clicks). What opens by itself over such a window waits until the
// window is activated, which is also when a person is looking at it.
class WindowActivation {
public:
    // Whether the window's top-level window is shown but not active, under
    // a window manager that activates windows (without one, no window ever
    // is, and nothing needs to wait).
    static bool Pending(wxWindow* window);
};
