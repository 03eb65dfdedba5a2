#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Platform {

// A picture laid over the video, stretched to the frame: pixels as 32-bit
// words 0xAARRGGBB with the colour premultiplied by alpha (cairo's ARGB32),
// rows following each other directly, and an optional line of text drawn at
// the frame's top left.
struct OverlayPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::string text;

    bool empty() const { return (width <= 0 || height <= 0) && text.empty(); }

    // From red, green, blue, alpha bytes (not premultiplied): each colour
    // becomes colour × alpha / 255 (integer division).
    static OverlayPicture fromRGBA(const unsigned char* rgba, int width, int height);
};

} // namespace Platform
