#include "Screenshot.h"

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/window.h>

#include <gdk/gdk.h>

#include <cstdlib>

namespace VornTest {

wxImage screenshot(wxWindow& window)
{
    window.Update();
    wxTheApp->Yield(true);
    wxClientDC source(&window);
    const wxSize size = window.GetClientSize();
    wxBitmap bitmap(size);
    wxMemoryDC target(bitmap);
    target.Blit(0, 0, size.x, size.y, &source, 0, 0);
    target.SelectObject(wxNullBitmap);
    return bitmap.ConvertToImage();
}

wxColour pixel(const wxImage& image, const wxPoint& at)
{
    return wxColour(image.GetRed(at.x, at.y), image.GetGreen(at.x, at.y), image.GetBlue(at.x, at.y));
}

wxImage screenArea(const wxRect& area)
{
    GdkPixbuf* shot =
        gdk_pixbuf_get_from_window(gdk_get_default_root_window(), area.x, area.y, area.width, area.height);
    if (shot == nullptr)
        return wxImage();
    wxImage image(area.width, area.height);
    const int stride = gdk_pixbuf_get_rowstride(shot);
    const int channels = gdk_pixbuf_get_n_channels(shot);
    const guchar* pixels = gdk_pixbuf_get_pixels(shot);
    for (int y = 0; y < area.height; ++y) {
        for (int x = 0; x < area.width; ++x) {
            const guchar* rgb = pixels + y * stride + x * channels;
            image.SetRGB(x, y, rgb[0], rgb[1], rgb[2]);
        }
    }
    g_object_unref(shot);
    return image;
}

void keepScreenshot(const wxImage& image, const char* name)
{
    if (const char* keep = std::getenv("VORN_KEEP_SCREENSHOTS"))
        image.SaveFile(wxString(keep) + "/" + name + ".png", wxBITMAP_TYPE_PNG);
}

} // namespace VornTest
