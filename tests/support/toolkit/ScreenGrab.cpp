#include "support/toolkit/ScreenGrab.h"

#include <gdk/gdkx.h>

#include <stdexcept>

namespace VornTest {

namespace {

// The 8 bits of a colour channel of an X pixel, whatever its mask.
unsigned char channel(unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    const unsigned long maximum = mask >> shift;
    return static_cast<unsigned char>(((pixel & mask) >> shift) * 255 / maximum);
}

} // namespace

wxImage grabScreen(const wxRect& area)
{
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    // What other clients drew has reached the server before it is read.
    XSync(display, False);
    // The server reads only inside the screen; the rest stays black.
    const int screen = DefaultScreen(display);
    const wxRect visible =
        area.Intersect(wxRect(0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)));
    wxImage image(area.width, area.height);
    if (visible.IsEmpty())
        return image;
    XImage* shot = XGetImage(display, DefaultRootWindow(display), visible.x, visible.y, visible.width,
                             visible.height, AllPlanes, ZPixmap);
    if (!shot)
        throw std::runtime_error("The screen area cannot be read");
    unsigned char* rgb = image.GetData();
    for (int y = 0; y < visible.height; ++y) {
        unsigned char* out = rgb + 3 * ((visible.y - area.y + y) * area.width + visible.x - area.x);
        for (int x = 0; x < visible.width; ++x) {
            const unsigned long pixel = XGetPixel(shot, x, y);
            *out++ = channel(pixel, shot->red_mask);
            *out++ = channel(pixel, shot->green_mask);
            *out++ = channel(pixel, shot->blue_mask);
        }
    }
    XDestroyImage(shot);
    return image;
}

} // namespace VornTest
