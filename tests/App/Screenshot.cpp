#include "Screenshot.h"

#include "support/toolkit/ScreenGrab.h"

#include <wx/app.h>
#include <wx/window.h>

#include <cstdlib>

namespace VornTest {

wxImage screenshot(wxWindow& window)
{
    window.Update();
    wxTheApp->Yield(true);
    // Read from the X server: the toolkit's own copy of a window at times
    // handed back what had been drawn seconds before.
    return grabScreen(wxRect(window.ClientToScreen(wxPoint(0, 0)), window.GetClientSize()));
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
