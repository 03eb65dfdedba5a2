#include "Screenshot.h"

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/window.h>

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

void keepScreenshot(const wxImage& image, const char* name)
{
    if (const char* keep = std::getenv("VORN_KEEP_SCREENSHOTS"))
        image.SaveFile(wxString(keep) + "/" + name + ".png", wxBITMAP_TYPE_PNG);
}

} // namespace VornTest
