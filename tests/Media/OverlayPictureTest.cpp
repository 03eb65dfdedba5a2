#include "Platform/Media/OverlayPicture.h"

#include <gtest/gtest.h>

namespace {

// The helper's picture (red, green, blue, alpha) becomes premultiplied
// ARGB words.
TEST(OverlayPictureTest, ColoursArePremultipliedByAlpha)
{
    const unsigned char rgba[] = {200, 100, 50, 128, 10, 20, 30, 0, 255, 255, 255, 255};
    const Platform::OverlayPicture picture = Platform::OverlayPicture::fromRGBA(rgba, 3, 1);
    ASSERT_EQ(3u, picture.pixels.size());
    EXPECT_EQ(0x80643219u, picture.pixels[0]); // alpha 128, red 100, green 50, blue 25
    EXPECT_EQ(0u, picture.pixels[1]);
    EXPECT_EQ(0xFFFFFFFFu, picture.pixels[2]);
}

TEST(OverlayPictureTest, NoPixelsIsAnEmptyPicture)
{
    EXPECT_TRUE(Platform::OverlayPicture::fromRGBA(nullptr, 720, 480).empty());
    const unsigned char pixel[] = {1, 2, 3, 4};
    EXPECT_TRUE(Platform::OverlayPicture::fromRGBA(pixel, 0, 0).empty());
}

} // namespace
