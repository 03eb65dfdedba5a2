#pragma once

#include <wx/string.h>

class wxWindow;

// The text's lines within the width, measured in the window's font, joined
// by '\n': wrapped at spaces, and a word wider than the width (a folder's
// path) cut into lines of its own, so that the whole text shows, none of it
// past the width. A width of 0 or less leaves the text as it is.
wxString WrapWithin(const wxWindow& window, const wxString& text, int width);
