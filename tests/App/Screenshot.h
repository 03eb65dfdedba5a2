#pragma once

#include <wx/colour.h>
#include <wx/image.h>

class wxWindow;

namespace VornTest {

// The window's client area as it is on the screen, after pending paints.
wxImage screenshot(wxWindow& window);

wxColour pixel(const wxImage& image, const wxPoint& at);

// The part of the screen as the X server shows it now, whichever windows
// are there: what a person sees, not what a window would draw.
wxImage screenArea(const wxRect& area);

// Saves the picture as <name>.png in the folder that VORN_KEEP_SCREENSHOTS
// names, when it is set, for a person to look at.
void keepScreenshot(const wxImage& image, const char* name);

} // namespace VornTest
