#pragma once

// Conversions between the content library's UTF-8 strings and the toolkit's
// strings, byte counts as short text, and the application's own pictures.

#include <wx/animate.h>
#include <wx/bitmap.h>
#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/string.h>

#include <string>

class wxTopLevelWindow;

// UTF-8 to toolkit text; bytes that are not valid UTF-8 give an empty string.
wxString wxStrFromStd(const std::string& text);
// Toolkit text to UTF-8; empty when the text cannot be converted.
std::string StdFromWxStr(const wxString& text);

// A byte count in decimal units: "12 KB", "345 MB", "1.5 GB".
wxString SizeToString(long long bytes);

// The folder the pictures and animations are loaded from: the one set last,
// else "resources" beside the running executable when it exists, else the
// toolkit's resources folder of the installed application.
wxString GetResourcesDir();
void SetResourcesDir(const wxString& folder);

// The picture <name>.png, which is stored at twice its size in points, made
// no larger than size x size points (0: its own size). The bitmap carries
// the scale factor 2. A missing or damaged picture gives an invalid bitmap.
wxBitmap GetBitmapFromResource(const wxString& name, int size);

// The animation <name>.gif; invalid when it cannot be loaded.
wxAnimation GetAnimationFromResource(const wxString& name);

// A picture of any registered type held in memory; invalid when the bytes
// are not one.
wxImage wxGetImageFromMemory(const void* data, int length);
// The same scaled so that its longer side is size points at the given
// content scale factor (-1 or 0: the picture's own pixel size). Logs nothing
// for undecodable bytes; safe on any thread, so that library threads can
// decode pictures for the main thread.
wxImage wxGetScaledImageFromMemory(const void* data, int length, int size, double scale);
// The same as a bitmap carrying the scale factor (1 for the picture's own
// size). wxGTK makes bitmaps on the main thread only.
wxBitmap wxGetBitmapFromMemory(const void* data, int length, int size, double scale);

// A copy whose red, green and blue values are multiplied by factor.
wxImage GetDisabledImage(const wxImage& image, double factor);

// Where a window with the given frame belongs on a display whose client area
// is given: pulled back to the area's left or top edge when it lies more than
// 10 pixels beyond it, and no larger than the area.
wxRect KeepFrameOnArea(const wxRect& frame, const wxRect& area);
// Applies KeepFrameOnArea for the display that shows the window (the first
// one when none does); true when the window was moved or resized.
bool EnsureTopLevelIsOnScreen(wxTopLevelWindow* window);
