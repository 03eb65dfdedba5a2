#pragma once

#include <glib.h>

namespace VornTest {

// A window manager (openbox) on the test's own display for as long as the
// object lives, for the cases that need one in an area whose displays have
// none: windows then get frames, and what a closed or hidden window uncovers
// is exposed the way a person's desktop exposes it. Windows made before it
// runs stay unmanaged. Ends the manager it started.
class WindowManager {
public:
    WindowManager();
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // Whether a window manager manages the screen (within a deadline of the
    // start).
    bool managing() const { return m_managing; }

private:
    GPid m_process = 0;
    bool m_managing = false;
};

} // namespace VornTest
