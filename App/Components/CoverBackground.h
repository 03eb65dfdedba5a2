#pragma once

#include <wx/image.h>

// The blurred copy of an audio item's cover that fills the metadata panel
// behind the cover itself. The blur's radius is a quarter of the cover's
// smaller side, so the copy holds no detail finer than that: it is made at a
// small size and stretched when drawn, which looks the same and takes a
// fraction of the time of blurring the full picture.
class CoverBackground {
public:
    // The cover blurred with a radius of min(width, height) / 4, at most
    // SmallSide pixels on its smaller side; invalid for an invalid cover.
    static wxImage Blurred(const wxImage& cover);

    static const int SmallSide = 64;
};
