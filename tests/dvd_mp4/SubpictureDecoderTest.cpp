/*
 * These tests feed hand-made and random subpicture units to CSubpictureDecoder and check event
 * times, return values and single pixels of the bitmap it draws. A unit is built, given to a
 * decoder, and stepped through with ProceedToNextSubpic, which hands out the bitmap that later
 * button and highlight calls redraw in place. Grey palettes make each colour index recognisable in
 * the pixels. The last tests feed malformed data and mainly require that decoding comes to an end.
 */
#include "SubpictureUnits.h"

#include "dvd/SubpictureDecoder.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

using namespace Mp4Test;

namespace {

// Channels are ints so that results of grey() can stand in braces without a narrowing error.
struct Pixel {
    int r, g, b, a;
    bool operator==(const Pixel& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

Pixel pixelAt(const unsigned char* bitmap, int x, int y)
{
    // Rows are 720 pixels of four bytes in both picture heights; pixel (10, 2) starts at byte 4 ×
    // 1450 = 5800.
    const unsigned char* p = bitmap + 4 * (y * 720 + x);
    return {p[0], p[1], p[2], p[3]};
}

// Callers often pass a temporary unit, whose bytes are gone before the first decode, so the
// decoder must not depend on them after its construction.
std::unique_ptr<CSubpictureDecoder> decoderFor(const Unit& unit, bool pal = false, int64_t start = 0)
{
    return std::make_unique<CSubpictureDecoder>(unit.bytes.data(), int(unit.bytes.size()), pal, start);
}

// A palette of greys: entry i has Y = 16 + 14 i, so every index is told apart.
std::vector<unsigned char> greyPalette()
{
    // Four bytes per entry, 64 in all, with neutral chroma; the last entry has Y = 226.
    std::vector<unsigned char> palette;
    for (int i = 0; i < 16; ++i)
        palette.insert(palette.end(), {static_cast<unsigned char>(16 + 14 * i), 128, 128, 0});
    return palette;
}

// Goes through the same conversion as the decoder's colours, so expectations hold whatever its
// rounding. Neutral chroma makes the three channels equal, and red can stand for all.
int grey(int index)
{
    unsigned char r, g, b;
    YUVToRGB(16 + 14 * index, 128, 128, &r, &g, &b);
    return r;
}

TEST(SubpictureColours, paletteConversionGivesWhiteAndBlack)
{
    unsigned char r, g, b;
    YUVToRGB(235, 128, 128, &r, &g, &b);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{255, 255, 255}));
    YUVToRGB(16, 128, 128, &r, &g, &b);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{0, 0, 0}));
    // Y lies below the black level of 16, and red must stop at 0 instead of wrapping round in the
    // unsigned char.
    YUVToRGB(0, 0, 255, &r, &g, &b);
    EXPECT_EQ(r, 0);
}

TEST(SubpictureDecoding, drawsTheRunsOfBothFieldsInsideTheArea)
{
    auto decoder = decoderFor(makeUnit({kShow}));
    const auto palette = greyPalette();
    decoder->SetPalette(palette.data());
    EXPECT_EQ(decoder->GetNextEventTimestamp(), 0);
    unsigned char* bitmap = nullptr;
    int width = 0, height = 0;
    ASSERT_TRUE(decoder->ProceedToNextSubpic(&bitmap, &width, &height));
    EXPECT_EQ(width, 720);
    EXPECT_EQ(height, 480);
    // SetPalette after the decode does not redraw; the default palette shows.
    ASSERT_EQ(decoder->DecodeSubtitle(), -1);

    auto fresh = decoderFor(makeUnit({kShow}));
    fresh->SetPalette(palette.data());
    ASSERT_TRUE(fresh->ProceedToNextSubpic(&bitmap, &width, &height));
    // Undrawn pixels are mid-grey. Alpha cannot tell them from the drawn background, which also
    // has 0, but the background's colour is grey(0), which is black.
    const Pixel transparent{128, 128, 128, 0};
    // Two even and two odd lines, so a fault in either field shows.
    for (int y : {2, 3, 4, 5}) {
        EXPECT_EQ(pixelAt(bitmap, 9, y), transparent);
        EXPECT_EQ(pixelAt(bitmap, 10, y), (Pixel{grey(0), grey(0), grey(0), 0}));   // background, contrast 0
        EXPECT_EQ(pixelAt(bitmap, 14, y), (Pixel{grey(1), grey(1), grey(1), 255})); // pattern, contrast 15
        EXPECT_EQ(pixelAt(bitmap, 19, y), (Pixel{grey(2), grey(2), grey(2), 255})); // emphasis 1
        EXPECT_EQ(pixelAt(bitmap, 20, y), transparent);
    }
    EXPECT_EQ(pixelAt(bitmap, 12, 1), transparent);
    EXPECT_EQ(pixelAt(bitmap, 12, 6), transparent);
    // Row 480 is already below the reported picture, so this needs a bitmap with more rows than
    // the height says, cleared as well.
    EXPECT_EQ(pixelAt(bitmap, 719, 480), transparent);
}

TEST(SubpictureDecoding, aSequencePointingToItselfGivesOneEventThenNone)
{
    auto decoder = decoderFor(makeUnit({kShow}));
    EXPECT_EQ(decoder->GetNextEventTimestamp(), 0);
    // Returns 0 for a decoded event, -1 when none is left and -2 for a refused unit. Decoding uses
    // the event up, so the next timestamp is -1.
    EXPECT_EQ(decoder->DecodeSubtitle(), 0);
    EXPECT_EQ(decoder->GetNextEventTimestamp(), -1);
    unsigned char* bitmap = nullptr;
    int width = 0, height = 0;
    EXPECT_FALSE(decoder->ProceedToNextSubpic(&bitmap, &width, &height));
    EXPECT_EQ(bitmap, nullptr);
}

TEST(SubpictureDecoding, eventTimesAddTheDelayToTheUnitsStart)
{
    // The start is in units of 100 ns and event times are in milliseconds: 10000000 gives 1000. A
    // delay unit is 1024/90000 second, so 90 of them add 1024 and the second event falls at 2024.
    auto decoder = decoderFor(makeUnit({kShow, {0x02}}, {0, 90}), true, 10000000);
    EXPECT_EQ(decoder->GetNextEventTimestamp(), 1000);
    unsigned char* bitmap = nullptr;
    int width = 0, height = 0;
    EXPECT_TRUE(decoder->ProceedToNextSubpic(&bitmap, &width, &height));
    EXPECT_EQ(height, 576);
    EXPECT_EQ(decoder->GetNextEventTimestamp(), 2024);
    EXPECT_FALSE(decoder->ProceedToNextSubpic(&bitmap, &width, &height)); // stop of display
    EXPECT_EQ(decoder->GetNextEventTimestamp(), -1);
}

TEST(SubpictureDecoding, stopOfDisplayKeepsAHighlightedMenuOnScreen)
{
    auto decoder = decoderFor(makeUnit({kShow, {0x02}}));
    unsigned char* bitmap = nullptr;
    int width = 0, height = 0;
    ASSERT_TRUE(decoder->ProceedToNextSubpic(&bitmap, &width, &height));
    // The button area is what turns the result: in the test above, the same stop command without
    // one makes the call return false.
    decoder->SetButtonArea(10, 2, 14, 3);
    EXPECT_TRUE(decoder->ProceedToNextSubpic(&bitmap, &width, &height));
}

TEST(SubpictureDecoding, highlightColoursApplyInsideTheButtonAreaOnly)
{
    auto decoder = decoderFor(makeUnit({kShow}));
    const auto palette = greyPalette();
    decoder->SetPalette(palette.data());
    const int colours[4] = {7, 8, 9, 10};
    const int contrasts[4] = {15, 8, 15, 15};
    decoder->SetHighlightColors(colours, contrasts);
    unsigned char* bitmap = nullptr;
    int width = 0, height = 0;
    ASSERT_TRUE(decoder->ProceedToNextSubpic(&bitmap, &width, &height));
    // The area is set after the decode and redraws the bitmap already handed out, so the pointer
    // needs no renewal. Both corners are inside: (14, 4) changes, while (14, 2) and (17, 3) keep
    // their normal colours.
    decoder->SetButtonArea(12, 3, 14, 4);
    EXPECT_EQ(pixelAt(bitmap, 12, 3), (Pixel{grey(7), grey(7), grey(7), 255}));
    // Contrasts of 0 to 15 are scaled by 17 to an alpha of 0 to 255, so 8 gives 136.
    EXPECT_EQ(pixelAt(bitmap, 14, 4), (Pixel{grey(8), grey(8), grey(8), 136}));
    EXPECT_EQ(pixelAt(bitmap, 14, 2), (Pixel{grey(1), grey(1), grey(1), 255}));
    EXPECT_EQ(pixelAt(bitmap, 17, 3), (Pixel{grey(2), grey(2), grey(2), 255}));

    // The same area again does not redraw: new highlight colours stay unseen.
    const int others[4] = {11, 11, 11, 11};
    decoder->SetHighlightColors(others, contrasts);
    decoder->SetButtonArea(12, 3, 14, 4);
    EXPECT_EQ(pixelAt(bitmap, 12, 3).r, grey(7));

    // Drops the button area and restores the normal colours, so column 12 is background again.
    decoder->DisplayFullSubpic();
    EXPECT_EQ(pixelAt(bitmap, 12, 3).r, grey(0));
    // Without a button area nothing is redrawn.
    decoder->SetPalette(std::vector<unsigned char>(64, 235).data());
    decoder->DisplayFullSubpic();
    EXPECT_EQ(pixelAt(bitmap, 12, 3).r, grey(0));
}

TEST(SubpictureDecoding, colourChangesUseTheSameAlphaScaleAsTheNormalContrasts)
{
    // Lines 2 to 5 from column 16 on: pattern colour 5 with contrast 15,
    // emphasis 1 colour 6 with contrast 8 (136, as a normal contrast 8).
    std::vector<int> show = kShow;
    // The size after the command byte, 0x0010, counts its own two bytes but not the command: 16 of
    // the 17 bytes added here.
    show.insert(show.end(), {0x07, 0x00, 0x10, 0x00, 0x02, 0x10, 0x05, 0x00, 0x10, 0x06, 0x50, 0x08, 0xF0,
                             0x0F, 0xFF, 0xFF, 0xFF});
    auto decoder = decoderFor(makeUnit({show}));
    const auto palette = greyPalette();
    decoder->SetPalette(palette.data());
    unsigned char* bitmap = nullptr;
    int width = 0, height = 0;
    ASSERT_TRUE(decoder->ProceedToNextSubpic(&bitmap, &width, &height));
    EXPECT_EQ(pixelAt(bitmap, 14, 3), (Pixel{grey(1), grey(1), grey(1), 255}));
    EXPECT_EQ(pixelAt(bitmap, 16, 3), (Pixel{grey(5), grey(5), grey(5), 255}));
    EXPECT_EQ(pixelAt(bitmap, 17, 3), (Pixel{grey(6), grey(6), grey(6), 136}));
    EXPECT_EQ(pixelAt(bitmap, 16, 6), (Pixel{128, 128, 128, 0}));
}

TEST(SubpictureDecoding, unitsLargerThanTheFormatAllowsAreRefused)
{
    // One byte more than 65536. The refusal code -2 differs from -1, which only means that no
    // event is left.
    std::vector<unsigned char> big(65537, 0);
    CSubpictureDecoder decoder(big.data(), int(big.size()), false, 0);
    EXPECT_EQ(decoder.GetNextEventTimestamp(), -2);
    EXPECT_EQ(decoder.DecodeSubtitle(), -2);
    CSubpictureDecoder none(nullptr, 0, false, 0);
    EXPECT_EQ(none.DecodeSubtitle(), -2);
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct HostileCase {
    const char* name;
    std::vector<int> commands;
};

class HostileUnits : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileUnits, decodeWithinTheBitmap)
{
    Unit unit = makeUnit({GetParam().commands});
    auto decoder = decoderFor(unit, true);
    unsigned char* bitmap = nullptr;
    int width = 0, height = 0;
    // The result is ignored, as a malformed unit may or may not give a picture. What counts is
    // that the call returns and uses up the unit's one event.
    decoder->ProceedToNextSubpic(&bitmap, &width, &height);
    // Covers the whole PAL picture, so the damaged unit is drawn a second time, now with the
    // highlight.
    decoder->SetButtonArea(0, 0, 719, 575);
    EXPECT_EQ(decoder->GetNextEventTimestamp(), -1);
}

INSTANTIATE_TEST_SUITE_P(Units, HostileUnits, ::testing::Values(
    // An area past the picture on every side.
    HostileCase{"area", {0x01, 0x04, 0xFF, 0xFF, 0x05, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, kPixelData}},
    // Field offsets past the end of the unit.
    HostileCase{"fields", {0x01, 0x05, 0x00, 0x02, 0xCF, 0x00, 0x02, 0x3F, 0x06, 0x07}},
    // A colour-change command whose size runs past the unit.
    HostileCase{"change", {0x01, 0x07, 0xFF, 0xFF, 0x00, 0x00, 0xF0, 0x10}},
    // A colour-change command with a size below its own length.
    HostileCase{"short", {0x01, 0x07, 0x00, 0x01, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    // A command list without an end.
    HostileCase{"endless", {0x01, 0x05, 0x00, 0x02, 0xCF, 0x00, 0x02, 0x3F, 0x06, 0x10, 0x20}}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

TEST(SubpictureDecoding, randomUnitsDecodeWithoutFault)
{
    // A fixed seed repeats the same units on every run, so a failing round can be found again.
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        std::vector<unsigned char> unit(1 + random() % 600);
        for (auto& b : unit)
            b = static_cast<unsigned char>(random());
        CSubpictureDecoder decoder(unit.data(), int(unit.size()), round % 2 == 0, 0);
        unsigned char* bitmap = nullptr;
        int width = 0, height = 0;
        // At most eight events, since random links between sequences could go on for long. A
        // timestamp of -1 still enters the loop, which also tries the call with no event left; -2
        // ends it.
        for (int event = 0; event < 8 && decoder.GetNextEventTimestamp() >= -1; ++event)
            decoder.ProceedToNextSubpic(&bitmap, &width, &height);
        // Coordinates reach 799 and 599, beyond the bitmap, and corners may come in reverse order.
        // C++ leaves the evaluation order of arguments open, so the areas can differ between
        // compilers.
        decoder.SetButtonArea(int(random() % 800), int(random() % 600), int(random() % 800), int(random() % 600));
    }
    SUCCEED();
}

} // namespace
