#pragma once

#include <wx/gdicmn.h>

namespace VornTest {

// The contrast ratio (1 to 21, as readability guidelines reckon it) between
// a text's background, read 3 pixels left of the text's screen rectangle,
// and the text's pixel farthest from it, as the screen shows them. Normal
// text reads well from 4.5 on.
double textContrast(const wxRect& text);

} // namespace VornTest
