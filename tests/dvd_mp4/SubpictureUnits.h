#pragma once

// Sub-picture units for the tests: run-length coded pictures with control
// sequences given as command bytes.

#include <vector>

namespace Mp4Test {

struct Unit {
    std::vector<unsigned char> bytes;

    void word(int value) { bytes.push_back(value >> 8); bytes.push_back(value & 255); }
    void put(int at, int value) { bytes[at] = value >> 8; bytes[at + 1] = value & 255; }
};

// Stands for the pixel-data command with the offsets of both fields.
const int kPixelData = -6;

// A unit with a picture of lines 2 to 5, columns 10 to 19: on every line 4
// background pixels, 3 pattern pixels, the rest emphasis 1. Its control
// sequences are given as command bytes; each sequence's next offset points
// to the following one, the last to itself.
Unit makeUnit(const std::vector<std::vector<int>>& sequences, const std::vector<int>& delays = {});

// A unit shown at once whose picture covers columns 0 to width - 1 and
// lines 0 to height - 1 with transparent background pixels, so that a button
// highlight anywhere in it shows.
Unit makeBackgroundUnit(int width, int height);

// A unit shown at once whose picture is a filled box from (x1, y1) to
// (x2, y2), every pixel a pattern pixel (colour 1 of the palette, opaque):
// a caption of a subtitle stream.
Unit makeCaptionUnit(int x1, int y1, int x2, int y2);

// colours 0x03 e2e1 pb, contrasts 0x04, area 0x05 columns 10-19, lines 2-5
extern const std::vector<int> kShow;

} // namespace Mp4Test
