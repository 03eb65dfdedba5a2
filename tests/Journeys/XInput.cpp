#include "XInput.h"

#include "support/Polling.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <Poco/StringTokenizer.h>

#include <stdexcept>
#include <vector>

namespace VornJourney {

namespace {

// The middle of the window manager's close button, left of the client
// area's right edge (openbox's default theme).
constexpr int closeButtonFromRight = 10;

KeySym keysymNamed(const std::string& name)
{
    if (name == "alt")
        return XK_Alt_L;
    if (name == "ctrl")
        return XK_Control_L;
    if (name == "shift")
        return XK_Shift_L;
    const KeySym keysym = XStringToKeysym(name.c_str());
    if (keysym == NoSymbol)
        throw std::invalid_argument("no key is named " + name);
    return keysym;
}

} // namespace

XInput::XInput(const XDisplay& display)
    : m_display(display)
{
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(m_display.handle(), &event, &error, &major, &minor))
        throw std::runtime_error("the display has no XTest extension");
}

void XInput::sync()
{
    XSync(m_display.handle(), False);
}

void XInput::click(int x, int y)
{
    Display* display = m_display.handle();
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    sync();
}

void XInput::movePointer(int x, int y)
{
    XTestFakeMotionEvent(m_display.handle(), -1, x, y, CurrentTime);
    sync();
}

void XInput::leftButton(bool down)
{
    XTestFakeButtonEvent(m_display.handle(), 1, down ? True : False, CurrentTime);
    sync();
}

void XInput::clickIn(WindowId window, int x, int y)
{
    const ScreenArea area = m_display.area(window);
    click(area.x + x, area.y + y);
}

void XInput::press(const std::string& chord)
{
    Display* display = m_display.handle();
    std::vector<KeyCode> codes;
    for (const std::string& name : Poco::StringTokenizer(chord, "+", Poco::StringTokenizer::TOK_TRIM)) {
        const KeyCode code = XKeysymToKeycode(display, keysymNamed(name));
        if (code == 0)
            throw std::invalid_argument("the display's keyboard has no key " + name);
        codes.push_back(code);
    }
    for (KeyCode code : codes)
        XTestFakeKeyEvent(display, code, True, CurrentTime);
    for (auto code = codes.rbegin(); code != codes.rend(); ++code)
        XTestFakeKeyEvent(display, *code, False, CurrentTime);
    sync();
}

void XInput::key(unsigned long keysym, bool shifted)
{
    Display* display = m_display.handle();
    const KeyCode code = XKeysymToKeycode(display, keysym);
    const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
    if (shifted)
        XTestFakeKeyEvent(display, shift, True, CurrentTime);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    if (shifted)
        XTestFakeKeyEvent(display, shift, False, CurrentTime);
}

void XInput::type(const std::string& text)
{
    Display* display = m_display.handle();
    for (char c : text) {
        // Printable ASCII characters are their own keysyms.
        const KeySym keysym = static_cast<unsigned char>(c);
        const KeyCode code = XKeysymToKeycode(display, keysym);
        if (code == 0)
            throw std::invalid_argument(std::string("the display's keyboard cannot type ") + c);
        key(keysym, XkbKeycodeToKeysym(display, code, 0, 0) != keysym);
    }
    sync();
}

bool XInput::focus(WindowId window)
{
    // A click on the title bar of the active window is not made: the window
    // manager may still hold the pointer for it when the next key comes,
    // and would not see that key as its own.
    if (m_display.activeWindow() == window)
        return true;
    const ScreenArea area = m_display.area(window);
    click(area.x + area.width / 2, area.y - (area.titleBar + 1) / 2);
    return VornTest::waitUntil([&] { return m_display.activeWindow() == window; });
}

bool XInput::closeThroughWindowManager(WindowId window)
{
    // The close button is the last of the title bar's buttons, at its right end.
    const ScreenArea area = m_display.area(window);
    if (area.titleBar == 0)
        return false;
    click(area.x + area.width - closeButtonFromRight, area.y - area.titleBar / 2);
    return true;
}

} // namespace VornJourney
