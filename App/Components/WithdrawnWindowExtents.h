#pragma once

// Keeps the toolkit's idea of window frames right once a window has been
// hidden. A window manager (openbox among them) sets the frame extents of a
// window it lets go of to nothing; the toolkit takes that news as the frame
// size of every window of the kind and places the next ones by it, so that
// each dialog opened after a hidden one (the preferences closed, a window
// destroyed after it was hidden) came up in the screen's corner. News about
// the frame of a window that is not shown is dropped.
class WithdrawnWindowExtents {
public:
    // Watches the display's events from now on; once per process, on an X
    // display only.
    static void Install();
};
