#pragma once

// The journeys' view of the X display the program runs on: its top-level
// windows as the window manager lists them, their titles and places on the
// screen, and the colour of screen pixels, looked at as a person would.

#include "support/Polling.h"

#include <functional>
#include <string>
#include <vector>

struct _XDisplay;

namespace VornJourney {

using WindowId = unsigned long;

struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
};

// A rectangle of a window's client area, in its coordinates.
struct ClientRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// A window's client area on the screen (root coordinates).
struct ScreenArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    // Height of the window manager's title bar above it.
    int titleBar = 0;
};

// Whether a window's client area lies centred over another's, as a dialog
// placed over its main window: the frames are centred, and the title bar
// makes the client areas' middles differ by up to 40 pixels.
bool isCentredOver(const ScreenArea& shown, const ScreenArea& under);
// "WxH+X+Y", for a failure message.
std::string describe(const ScreenArea& area);

class XDisplay {
public:
    // Opens $DISPLAY; throws std::runtime_error when there is none.
    XDisplay();
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    _XDisplay* handle() const { return m_display; }

    // The managed top-level windows (_NET_CLIENT_LIST), oldest first.
    std::vector<WindowId> windows() const;
    // _NET_WM_NAME, else WM_NAME; empty for a window that has gone.
    std::string title(WindowId window) const;
    // The process that made the window, as the toolkit names it
    // (_NET_WM_PID); 0 when it is not named or the window has gone.
    int processOf(WindowId window) const;
    // Waits until a window whose title passes the test is listed; 0 when
    // none came before the deadline.
    WindowId waitForWindow(const std::function<bool(const std::string&)>& titleTest, int seconds = VornTest::machineWaitSeconds()) const;
    WindowId waitForTitle(const std::string& exactTitle, int seconds = VornTest::machineWaitSeconds()) const;
    bool isListed(WindowId window) const;
    // The window that has the keyboard, as the window manager says
    // (_NET_ACTIVE_WINDOW); 0 when none.
    WindowId activeWindow() const;

    // Whether another client holds the pointer (an active grab), so that
    // clicks go to it wherever they are made.
    bool pointerGrabbed() const;
    // Menus and other pop-ups on the screen now: windows the window
    // manager does not manage (override-redirect), mapped.
    int popups() const;

    ScreenArea area(WindowId window) const;
    // The share (0 to 1) of the pixels of a rectangle of the window, as the
    // screen shows it, that pass the test.
    double shareOfPixels(WindowId window, const ClientRect& rect, const std::function<bool(const Rgb&)>& test) const;
    // The colours of a rectangle of the window as the screen shows it, row
    // by row; empty when it could not be read.
    std::vector<Rgb> pixels(WindowId window, const ClientRect& rect) const;
    // The whole screen as a binary PPM, for a look after a failure.
    void saveScreen(const std::string& path) const;
    // The text that the keys pressed by copy put on the clipboard
    // (CLIPBOARD), in UTF-8, as a program pasting it gets it; empty when
    // they copied nothing or its owner did not answer in time.
    std::string copiedText(const std::function<void()>& copy) const;

private:
    unsigned long atom(const char* name) const;
    // How many pixels of the screen rectangle pass the test.
    int countPixels(int x, int y, int width, int height, const std::function<bool(const Rgb&)>& test) const;

    _XDisplay* m_display = nullptr;
};

} // namespace VornJourney
