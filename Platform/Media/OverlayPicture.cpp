/*
 * Converts tightly packed RGBA bytes into a picture that owns its premultiplied copy.
 */
#include "Platform/Media/OverlayPicture.h"

namespace Platform {

OverlayPicture OverlayPicture::fromRGBA(const unsigned char* rgba, int width, int height)
{
    OverlayPicture picture;
    // A null pointer or empty size gives the empty picture; otherwise the caller must supply width
    // × height × 4 bytes.
    if (!rgba || width <= 0 || height <= 0)
        return picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        const unsigned char* p = rgba + 4 * i;
        const std::uint32_t alpha = p[3];
        // Rounds down, so 200 at alpha 128 becomes 100, and no colour exceeds its alpha.
        const std::uint32_t red = p[0] * alpha / 255;
        const std::uint32_t green = p[1] * alpha / 255;
        const std::uint32_t blue = p[2] * alpha / 255;
        picture.pixels[i] = (alpha << 24) | (red << 16) | (green << 8) | blue;
    }
    return picture;
}

} // namespace Platform
