/*
 * Grabs the text's rectangle plus a strip on its left, then compares the luminance of the text's
 * pixels with one pixel of that strip.
 */
#include "support/toolkit/TextContrast.h"

#include "support/toolkit/ScreenGrab.h"

#include <algorithm>
#include <cmath>

namespace VornTest {

namespace {

// Relative luminance of a pixel, as contrast ratios are reckoned.
double luminance(const wxImage& image, int x, int y)
{
    const auto channel = [](unsigned char value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(image.GetRed(x, y)) + 0.7152 * channel(image.GetGreen(x, y)) +
           0.0722 * channel(image.GetBlue(x, y));
}

} // namespace

double textContrast(const wxRect& text)
{
    const int margin = 3;
    // The strip puts the background in column 0 and the text's first column at margin.
    const wxImage screen = grabScreen(wxRect(text.GetLeft() - margin, text.GetTop(), text.GetWidth() + margin,
                                             text.GetHeight()));
    const double background = luminance(screen, 0, text.GetHeight() / 2);
    double farthest = background;
    for (int y = 0; y < screen.GetHeight(); ++y) {
        for (int x = margin; x < screen.GetWidth(); ++x) {
            const double l = luminance(screen, x, y);
            // The absolute difference serves both dark text on light and light text on dark.
            if (std::abs(l - background) > std::abs(farthest - background))
                farthest = l;
        }
    }
    // White on black gives (1 + 0.05) / (0 + 0.05) = 21; an area of one colour gives 1.
    return (std::max(background, farthest) + 0.05) / (std::min(background, farthest) + 0.05);
}

} // namespace VornTest
