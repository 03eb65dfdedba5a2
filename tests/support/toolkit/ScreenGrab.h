#pragma once

#include <wx/gdicmn.h>
#include <wx/image.h>

namespace VornTest {

// The pixels of a screen area as the X server holds them, read from the root
// window over the toolkit's display connection; black outside the screen. Video sinks draw into their
// windows over connections of their own, past the toolkit's drawing: a copy
// through the toolkit's screen device context can show what the toolkit last
// knew of such a window rather than what the screen shows.
wxImage grabScreen(const wxRect& area);

} // namespace VornTest
