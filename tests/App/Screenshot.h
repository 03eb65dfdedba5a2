#pragma once

#include <wx/colour.h>
#include <wx/image.h>

class wxWindow;

namespace VornTest {

// The window's client area as it is on the screen, after pending paints.
wxImage screenshot(wxWindow& window);

wxColour pixel(const wxImage& image, const wxPoint& at);

// Saves the picture as <name>.png in the folder that VORN_KEEP_SCREENSHOTS
// names, when it is set, for a person to look at.
void keepScreenshot(const wxImage& image, const char* name);

} // namespace VornTest
