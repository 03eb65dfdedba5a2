/*
 * Looks at an X display through Xlib and turns the answers into plain values for the tests. Window
 * lists, titles, process numbers and frame sizes come from window properties through readProperty,
 * while pixel questions go through countPixels, which reads the root window and so sees what is on
 * the screen. The connection opened by the constructor is shared by the methods, which ask the
 * server anew on each call. A window may vanish between two requests, so failed requests end in
 * empty or zero results.
 */
#include "XDisplay.h"

#include "support/Polling.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace VornJourney {

namespace {

// Reads a window property of 32-bit or 8-bit items; empty when it is unset.
std::vector<unsigned char> readProperty(Display* display, Window window, Atom property, Atom type, int& format,
                                        unsigned long& items)
{
    Atom actualType = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // Cleared first because a failed request, as for a window that has gone, may leave them unset,
    // and callers judge the result by format and items.
    items = 0;
    format = 0;
    if (XGetWindowProperty(display, window, property, 0, 1 << 20, False, type, &actualType, &format, &items, &after,
                           &data) != Success ||
        data == nullptr)
        return {};
    // Xlib hands over 32-bit items as an array of long, whatever the size of long. Three window
    // ids thus take 24 bytes where long has 8, and callers must read them back as long too.
    const std::size_t bytes = format == 32 ? items * sizeof(long) : items * static_cast<std::size_t>(format / 8);
    std::vector<unsigned char> copy(data, data + bytes);
    XFree(data);
    return copy;
}

// A window that goes while it is looked at is no failure of the journey.
int ignoreGoneWindows(Display*, XErrorEvent*)
{
    return 0;
}

// Each mask tells where a channel sits in the pixel. It is shifted down to its lowest set bit, and
// the value is scaled to 0 to 255. With mask 0xf800, the shift is 11 and the mask becomes 31, so a
// channel value of 16 gives 16 * 255 / 31 = 131. An empty mask yields 0 without dividing by zero.
Rgb colourOf(const XImage& image, unsigned long value)
{
    auto channel = [&](unsigned long mask) {
        int shift = 0;
        while (mask != 0 && (mask & 1) == 0) {
            mask >>= 1;
            ++shift;
        }
        return static_cast<int>(((value >> shift) & mask) * 255 / (mask == 0 ? 1 : mask));
    };
    return {channel(image.red_mask), channel(image.green_mask), channel(image.blue_mask)};
}

struct ImageDeleter {
    void operator()(XImage* image) const { XDestroyImage(image); }
};

} // namespace

XDisplay::XDisplay()
    : m_display(XOpenDisplay(nullptr))
{
    if (m_display == nullptr)
        throw std::runtime_error("no X display: the journeys run on a display of their own (own-display-wm)");
    // Xlib's default handler ends the process on an error such as BadWindow. The handler is set
    // for the whole process, not for this connection alone.
    XSetErrorHandler(ignoreGoneWindows);
}

XDisplay::~XDisplay()
{
    XCloseDisplay(m_display);
}

unsigned long XDisplay::atom(const char* name) const
{
    return XInternAtom(m_display, name, False);
}

// Compares the middles of both areas on each axis, with 40 pixels still accepted. An area of
// 400x300+312+250 over 1024x768+0+0 has its middle at 512,400 against 512,384, so it is 0 and 16
// off and passes.
bool isCentredOver(const ScreenArea& shown, const ScreenArea& under)
{
    const int tolerance = 40;
    const int horizontal = (shown.x + shown.width / 2) - (under.x + under.width / 2);
    const int vertical = (shown.y + shown.height / 2) - (under.y + under.height / 2);
    return std::abs(horizontal) <= tolerance && std::abs(vertical) <= tolerance;
}

std::string describe(const ScreenArea& area)
{
    return std::to_string(area.width) + "x" + std::to_string(area.height) + "+" + std::to_string(area.x) + "+" +
           std::to_string(area.y);
}

std::vector<WindowId> XDisplay::windows() const
{
    int format = 0;
    unsigned long items = 0;
    const std::vector<unsigned char> data =
        readProperty(m_display, DefaultRootWindow(m_display), atom("_NET_CLIENT_LIST"), XA_WINDOW, format, items);
    std::vector<WindowId> list(items);
    for (unsigned long i = 0; i < items && format == 32; ++i)
        list[i] = reinterpret_cast<const unsigned long*>(data.data())[i];
    return list;
}

std::string XDisplay::title(WindowId window) const
{
    int format = 0;
    unsigned long items = 0;
    std::vector<unsigned char> name =
        readProperty(m_display, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), format, items);
    // The older property is asked for as STRING only, so its bytes are Latin-1, and a name stored
    // in another type comes out empty.
    if (name.empty())
        name = readProperty(m_display, window, XA_WM_NAME, XA_STRING, format, items);
    return std::string(name.begin(), name.end());
}

int XDisplay::processOf(WindowId window) const
{
    int format = 0;
    unsigned long items = 0;
    const std::vector<unsigned char> data =
        readProperty(m_display, window, atom("_NET_WM_PID"), XA_CARDINAL, format, items);
    // Also keeps the cast below from reading an empty vector.
    if (items != 1 || format != 32)
        return 0;
    return static_cast<int>(reinterpret_cast<const unsigned long*>(data.data())[0]);
}

// Each poll fetches the list and the titles afresh, and the first match in list order wins. The
// test may be given an empty title, since a listed window can go before its title is read.
WindowId XDisplay::waitForWindow(const std::function<bool(const std::string&)>& titleTest, int seconds) const
{
    WindowId found = 0;
    VornTest::waitUntil([&] {
        for (WindowId window : windows()) {
            if (titleTest(title(window))) {
                found = window;
                return true;
            }
        }
        return false;
    }, seconds);
    return found;
}

WindowId XDisplay::waitForTitle(const std::string& exactTitle, int seconds) const
{
    return waitForWindow([&](const std::string& title) { return title == exactTitle; }, seconds);
}

bool XDisplay::isListed(WindowId window) const
{
    for (WindowId listed : windows())
        if (listed == window)
            return true;
    return false;
}

WindowId XDisplay::activeWindow() const
{
    int format = 0;
    unsigned long items = 0;
    const std::vector<unsigned char> data =
        readProperty(m_display, DefaultRootWindow(m_display), atom("_NET_ACTIVE_WINDOW"), XA_WINDOW, format, items);
    // A window manager that stores None for no active window gives the same 0 as an unset
    // property.
    return format == 32 && items == 1 ? reinterpret_cast<const unsigned long*>(data.data())[0] : 0;
}

// Finds out by trying to grab the pointer itself: the server answers AlreadyGrabbed when another
// client holds it. Other refusals count as not grabbed.
bool XDisplay::pointerGrabbed() const
{
    const int result = XGrabPointer(m_display, DefaultRootWindow(m_display), False, ButtonPressMask, GrabModeAsync,
                                    GrabModeAsync, None, None, CurrentTime);
    // A grab that succeeded must be given up at once, or it would take the clicks meant for the
    // program. The XSync below makes sure the server has done so before the caller sends input.
    if (result == GrabSuccess)
        XUngrabPointer(m_display, CurrentTime);
    XSync(m_display, False);
    return result == AlreadyGrabbed;
}

int XDisplay::popups() const
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count))
        return 0;
    int shown = 0;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        // A window that has gone since the tree was read fails the first call and is skipped.
        // IsViewable leaves out menus that exist but are not mapped.
        if (XGetWindowAttributes(m_display, children[i], &attributes) && attributes.override_redirect &&
            attributes.map_state == IsViewable)
            ++shown;
    }
    XFree(children);
    return shown;
}

// A window that has gone gives an area of zeros.
ScreenArea XDisplay::area(WindowId window) const
{
    ScreenArea area;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(m_display, window, &attributes))
        return area;
    Window child = 0;
    // The window manager usually puts a window inside a frame, so the attributes' own x and y
    // would be relative to that frame. Translating the window's corner to the root gives its place
    // on the screen.
    XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &area.x, &area.y, &child);
    area.width = attributes.width;
    area.height = attributes.height;
    int format = 0;
    unsigned long items = 0;
    const std::vector<unsigned char> extents =
        readProperty(m_display, window, atom("_NET_FRAME_EXTENTS"), XA_CARDINAL, format, items);
    // The extents are left, right, top and bottom, so item 2 is the top. Without them titleBar
    // stays 0.
    if (format == 32 && items == 4)
        area.titleBar = static_cast<int>(reinterpret_cast<const long*>(extents.data())[2]);
    return area;
}

// Moves the rectangle from window to screen coordinates before counting. 25 passing pixels of a
// 10x10 rectangle give 0.25. An empty rectangle gives 0.0, and so does one that could not be read.
double XDisplay::shareOfPixels(WindowId window, const ClientRect& rect,
                              const std::function<bool(const Rgb&)>& test) const
{
    const ScreenArea place = area(window);
    const int count = countPixels(place.x + rect.x, place.y + rect.y, rect.width, rect.height, test);
    return rect.width * rect.height == 0 ? 0.0 : static_cast<double>(count) / (rect.width * rect.height);
}

std::vector<Rgb> XDisplay::pixels(WindowId window, const ClientRect& rect) const
{
    const ScreenArea place = area(window);
    std::vector<Rgb> colours;
    // countPixels serves as the walk over the pixels here; its count is not used.
    countPixels(place.x + rect.x, place.y + rect.y, rect.width, rect.height, [&](const Rgb& colour) {
        colours.push_back(colour);
        return true;
    });
    return colours;
}

// Fetches the rectangle in one request, then tests it pixel by pixel, row after row; pixels and
// saveScreen rely on that order. Windows lying over the rectangle are part of the picture. A
// rectangle reaching beyond the screen makes the request fail, which counts as 0.
int XDisplay::countPixels(int x, int y, int width, int height, const std::function<bool(const Rgb&)>& test) const
{
    std::unique_ptr<XImage, ImageDeleter> image(
        XGetImage(m_display, DefaultRootWindow(m_display), x, y, width, height, AllPlanes, ZPixmap));
    if (!image)
        return 0;
    int count = 0;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            count += test(colourOf(*image, XGetPixel(image.get(), column, row))) ? 1 : 0;
    return count;
}

void XDisplay::saveScreen(const std::string& path) const
{
    const int width = DisplayWidth(m_display, DefaultScreen(m_display));
    const int height = DisplayHeight(m_display, DefaultScreen(m_display));
    std::ofstream out(path, std::ios::binary);
    // The header gives the size and the highest channel value, and three bytes per pixel follow.
    // This fits colourOf, whose channels end at 255.
    out << "P6\n" << width << ' ' << height << "\n255\n";
    countPixels(0, 0, width, height, [&](const Rgb& colour) {
        out.put(static_cast<char>(colour.red)).put(static_cast<char>(colour.green)).put(static_cast<char>(colour.blue));
        return true;
    });
}

std::string XDisplay::copiedText(const std::function<void()>& copy) const
{
    // The clipboard is taken first, so that only a copy made by the keys
    // can take it away: a look before the program has handled them would
    // find the text of an earlier copy, or none.
    const Window requestor = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = atom("CLIPBOARD");
    XSetSelectionOwner(m_display, clipboard, requestor, CurrentTime);
    // The server must know the new owner before the keys are pressed, or the request could arrive
    // after the program's copy and take the clipboard back.
    XSync(m_display, False);
    copy();
    std::string text;
    if (VornTest::waitUntil([&] { return XGetSelectionOwner(m_display, clipboard) != requestor; }, 10)) {
        // The owner answers a request with a SelectionNotify to the window
        // that asked, after it has put the text into the window's property.
        const Atom property = atom("VORN_JOURNEY_PASTE");
        XConvertSelection(m_display, clipboard, atom("UTF8_STRING"), property, requestor, CurrentTime);
        XFlush(m_display);
        VornTest::waitUntil(
            [&] {
                XEvent event;
                // This check does not block, so the deadline of waitUntil holds even when no
                // answer comes.
                if (!XCheckTypedWindowEvent(m_display, requestor, SelectionNotify, &event))
                    return false;
                // None means that the owner refused the conversion. The wait still ends, with the
                // text left empty.
                if (event.xselection.property != None) {
                    int format = 0;
                    unsigned long items = 0;
                    const std::vector<unsigned char> bytes =
                        readProperty(m_display, requestor, property, AnyPropertyType, format, items);
                    if (format == 8)
                        text.assign(bytes.begin(), bytes.end());
                }
                return true;
            },
            10);
    }
    // If no copy took the clipboard, destroying its owner window also leaves it without an owner.
    XDestroyWindow(m_display, requestor);
    XFlush(m_display);
    return text;
}

} // namespace VornJourney
