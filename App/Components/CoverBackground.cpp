/*
 * Makes a small blurred copy of a cover: a large cover is shrunk first and then blurred with a
 * radius reduced by the same factor.
 */
#include "Components/CoverBackground.h"

#include <algorithm>

wxImage CoverBackground::Blurred(const wxImage& cover)
{
    if (!cover.IsOk() || cover.GetWidth() <= 0 || cover.GetHeight() <= 0)
        return wxImage();
    const int smaller = std::min(cover.GetWidth(), cover.GetHeight());
    const int radius = smaller / 4;
    if (smaller <= SmallSide)
        return radius > 0 ? cover.Blur(radius) : cover.Copy();
    // Scaled down by the factor, the radius shrinks with it.
    const double factor = static_cast<double>(SmallSide) / smaller;
    // A 600 x 400 cover gives the factor 0.16 and becomes 96 x 64, and its radius of 100 becomes
    // 16.
    const wxImage small = cover.Scale(std::max(1, static_cast<int>(cover.GetWidth() * factor + 0.5)),
                                      std::max(1, static_cast<int>(cover.GetHeight() * factor + 0.5)),
                                      wxIMAGE_QUALITY_BOX_AVERAGE);
    const int smallRadius = std::max(1, static_cast<int>(radius * factor + 0.5));
    return small.Blur(smallRadius);
}
