/*
 * Converts text between UTF-8 and wxString, words byte counts, loads pictures from the resources
 * folder or from memory, and keeps windows on a display. The loaders ask GetResourcesDir for the
 * folder at each call, so SetResourcesDir affects later loads only. Decoding from memory is
 * layered, from plain image to scaled image to bitmap, and undecodable bytes come out of each
 * layer as an invalid object for the caller to test.
 */
#include "Components/ResourceUtil.h"

#include <wx/display.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/stdpaths.h>
#include <wx/strconv.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

wxString& resourcesDirOverride()
{
    static wxString folder;
    return folder;
}

// Limits the value while it is still a long long, because the cast alone could change it:
// 5000000000 becomes INT_MAX.
int clampToInt(long long value)
{
    return static_cast<int>(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, value)));
}

// The largest size with the picture's proportions whose longer side is
// `limit`; the shorter side never drops to 0.
wxSize fitLongerSide(int width, int height, int limit)
{
    // A 200 x 300 picture with limit 64 gives 42 x 64, as 42.67 is rounded down; a 1 x 1000 strip
    // gives 1 x 64 rather than 0 x 64.
    if (height > width)
        return wxSize(std::max(1, static_cast<int>(std::floor(double(width) / height * limit))), limit);
    return wxSize(limit, std::max(1, static_cast<int>(std::floor(double(height) / width * limit))));
}

// UTF-8 as RFC 3629 has it: shortest forms only, no surrogates, nothing
// above U+10FFFF. The toolkit's converter lets encoded surrogates through.
bool isValidUtf8(const std::string& text)
{
    const auto* byte = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = byte + text.size();
    while (byte < end) {
        const unsigned char lead = *byte++;
        if (lead < 0x80)
            continue;
        int following;
        unsigned char low = 0x80, high = 0xBF; // the range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            following = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            following = 2;
            // After E0, a second byte below A0 would be a longer form of a two-byte character;
            // after ED, one above 9F would be a surrogate.
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            following = 3;
            // F0 followed by less than 90 is again an overlong form, and F4 followed by more than
            // 8F lies above U+10FFFF.
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        // The length is tested first, so a sequence cut off at the end is refused without reading
        // past the buffer. Only the second byte has a special range; the loop holds the others to
        // 80 to BF.
        if (end - byte < following || *byte < low || *byte > high)
            return false;
        for (int i = 1; i < following; ++i) {
            if (byte[i] < 0x80 || byte[i] > 0xBF)
                return false;
        }
        byte += following;
    }
    return true;
}

} // namespace

wxString wxStrFromStd(const std::string& text)
{
    if (!isValidUtf8(text))
        return wxString();
    wxMBConvStrictUTF8 utf8;
    return wxString(text.data(), utf8, text.size());
}

std::string StdFromWxStr(const wxString& text)
{
    wxMBConvStrictUTF8 utf8;
    const wxScopedCharBuffer bytes = text.mb_str(utf8);
    if (!bytes.data())
        return std::string();
    return std::string(bytes.data(), bytes.length());
}

wxString SizeToString(long long bytes)
{
    // Kilobytes are rounded, so 1500 gives "2 KB", while megabytes are cut, so 1999999 gives "1
    // MB". The unit changes at nine tenths of the next one: 900000001 reads "0.9 GB".
    if (bytes <= 900000)
        return wxString::Format(_("%d KB"), clampToInt(std::llround(bytes / 1000.0)));
    if (bytes <= 900000000) {
        // Below one megabyte the whole number of megabytes would read "0 MB".
        const long long megabytes = std::max<long long>(1, bytes / 1000000);
        return wxString::Format(_("%d MB"), clampToInt(megabytes));
    }
    return wxString::Format(_("%.1f GB"), bytes / 1000.0 / 1000.0 / 1000.0);
}

wxString GetResourcesDir()
{
    if (!resourcesDirOverride().empty())
        return resourcesDirOverride();
    const wxFileName beside(wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath(), "resources");
    if (beside.DirExists())
        return beside.GetFullPath();
    return wxStandardPaths::Get().GetResourcesDir();
}

void SetResourcesDir(const wxString& folder)
{
    // Setting an empty folder removes the override, since GetResourcesDir passes over an empty
    // one.
    resourcesDirOverride() = folder;
}

wxBitmap GetBitmapFromResource(const wxString& name, int size)
{
    wxImage image;
    image.LoadFile(wxFileName(GetResourcesDir(), name, "png").GetFullPath(), wxBITMAP_TYPE_ANY);
    if (!image.IsOk())
        return wxBitmap();

    // Pictures hold two pixels per point. The bitmap says so with its scale
    // factor 2, so the toolkit draws it at its size in points on any screen;
    // the limit is in points as well.
    const wxSize natural(image.GetWidth() / 2, image.GetHeight() / 2);
    // A picture over the limit is made smaller, but a small one is not enlarged. For example, 96 x
    // 64 pixels are 48 x 32 points; a size of 32 makes that 32 x 21 points, or 64 x 42 pixels.
    wxSize target = natural;
    if (size > 0 && (natural.x > size || natural.y > size))
        target = fitLongerSide(natural.x, natural.y, size);
    // Even without a limit an odd side is made even, 33 pixels becoming 32, so that the scale
    // factor 2 gives whole points.
    const wxSize pixels(std::max(1, 2 * target.x), std::max(1, 2 * target.y));
    if (image.GetSize() != pixels)
        image.Rescale(pixels.x, pixels.y, wxIMAGE_QUALITY_HIGH);
    return wxBitmap(image, wxBITMAP_SCREEN_DEPTH, 2.0);
}

wxAnimation GetAnimationFromResource(const wxString& name)
{
    wxAnimation animation;
    animation.LoadFile(wxFileName(GetResourcesDir(), name, "gif").GetFullPath(), wxANIMATION_TYPE_GIF);
    return animation;
}

wxImage wxGetImageFromMemory(const void* data, int length)
{
    wxImage image;
    if (!data || length <= 0)
        return image;
    // The stream reads the caller's bytes in place, so they must stay valid until the picture is
    // decoded.
    wxMemoryInputStream stream(data, static_cast<size_t>(length));
    image.LoadFile(stream, wxBITMAP_TYPE_ANY);
    return image;
}

wxImage wxGetScaledImageFromMemory(const void* data, int length, int size, double scale)
{
    // wxLogNull silences the whole program on the main thread and only the
    // calling thread elsewhere.
    wxLogNull quiet;
    wxImage image = wxGetImageFromMemory(data, length);
    if (!image.IsOk())
        return image;

    // Counted in pixels: 48 points at scale 1.5 are 72. Sizes -1 and 0 both give 0 here, which
    // returns the picture as decoded.
    const int longerSide = static_cast<int>((size == -1 ? 0 : size) * scale);
    if (longerSide <= 0)
        return image;

    const int width = static_cast<int>(image.GetWidth() * scale);
    const int height = static_cast<int>(image.GetHeight() * scale);
    // Unlike GetBitmapFromResource, this also enlarges a picture smaller than the limit.
    wxSize target = fitLongerSide(std::max(1, width), std::max(1, height), longerSide);
    // At whole scale factors a dimension that does not divide evenly would
    // leave a fraction of a point: round it up to the next multiple.
    const int whole = static_cast<int>(scale);
    if (whole >= 2) {
        target.x += target.x % whole;
        target.y += target.y % whole;
    }
    image.Rescale(target.x, target.y, wxIMAGE_QUALITY_HIGH);
    return image;
}

wxBitmap wxGetBitmapFromMemory(const void* data, int length, int size, double scale)
{
    const wxImage image = wxGetScaledImageFromMemory(data, length, size, scale);
    if (!image.IsOk())
        return wxNullBitmap;
    // A picture scaled to 96 pixels at scale 2 is drawn at 48 points; one left at its own size
    // carries 1.0, so each pixel counts as a point.
    const bool ownSize = size == 0 || size == -1;
    return wxBitmap(image, wxBITMAP_SCREEN_DEPTH, ownSize ? 1.0 : scale);
}

wxImage GetDisabledImage(const wxImage& srcImg, double factor)
{
    if (!srcImg.IsOk())
        return wxImage();

    const int width = srcImg.GetWidth();
    const int height = srcImg.GetHeight();
    // The pixels need no clearing, because the loop below overwrites every byte.
    wxImage result(width, height, false);
    if (srcImg.HasAlpha()) {
        // SetAlpha allocates the channel that GetAlpha then returns, so it must come first.
        // Transparency is copied without the factor.
        result.SetAlpha();
        std::copy_n(srcImg.GetAlpha(), size_t(width) * height, result.GetAlpha());
    }
    const unsigned char* source = srcImg.GetData();
    unsigned char* target = result.GetData();
    // Factor 0.5 turns 201 into 101; factor 2 turns 200 into 400, which is held at 255 because the
    // cast to a byte would wrap it.
    for (size_t i = 0, count = size_t(width) * height * 3; i < count; ++i)
        target[i] = static_cast<unsigned char>(std::clamp(std::lround(source[i] * factor), 0L, 255L));
    return result;
}

wxRect KeepFrameOnArea(const wxRect& frame, const wxRect& area)
{
    const int tolerance = 10;
    wxRect result = frame;
    // The size is cut before the position is judged, so a frame pulled to one edge cannot stick
    // out at the opposite one.
    result.width = std::min(frame.width, area.width);
    result.height = std::min(frame.height, area.height);
    // On an area 1920 wide from 0, x = -8 stays and x = -11 becomes 0. A frame 800 wide at x =
    // 1500 ends at 2299 and moves to 1919 + 1 - 800 = 1120; the 1 is needed because GetRight is
    // the last pixel inside.
    if (result.x < area.x - tolerance)
        result.x = area.x;
    else if (result.GetRight() > area.GetRight() + tolerance)
        result.x = area.GetRight() + 1 - result.width;
    if (result.y < area.y - tolerance)
        result.y = area.y;
    else if (result.GetBottom() > area.GetBottom() + tolerance)
        result.y = area.GetBottom() + 1 - result.height;
    return result;
}

bool EnsureTopLevelIsOnScreen(wxTopLevelWindow* window)
{
    const int shown = wxDisplay::GetFromWindow(window);
    const wxRect area = wxDisplay(shown == wxNOT_FOUND ? 0u : static_cast<unsigned>(shown)).GetClientArea();
    const wxRect frame = window->GetRect();
    const wxRect fitted = KeepFrameOnArea(frame, area);
    // A window that already fits is left alone, so no needless resize is requested.
    if (fitted == frame)
        return false;
    window->SetSize(fitted);
    return true;
}
