#include "SubpictureUnits.h"

#include <cstddef>

namespace Mp4Test {

namespace {

// Builds run-length lines of the sub-picture format.
class RunWriter {
public:
    void run(int length, int type)
    {
        if (length == 0)
            bits(type, 16); // to the end of the line
        else if (length < 4)
            bits((length << 2) | type, 4);
        else if (length < 16)
            bits((length << 2) | type, 8);
        else if (length < 64)
            bits((length << 2) | type, 12);
        else
            bits((length << 2) | type, 16);
    }
    void endLine()
    {
        while (used % 8)
            bits(0, 1);
    }
    std::vector<unsigned char> bytes;

private:
    void bits(unsigned value, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            if (used % 8 == 0)
                bytes.push_back(0);
            bytes.back() |= ((value >> i) & 1) << (7 - used % 8);
            ++used;
        }
    }
    int used = 0;
};

} // namespace

// colours 0x03 e2e1 pb, contrasts 0x04, area 0x05 columns 10-19, lines 2-5
const std::vector<int> kShow = {0x01, 0x03, 0x32, 0x10, 0x04, 0xFF, 0xF0, 0x05, 0x00, 0xA0, 0x13, 0x00, 0x20, 0x05, kPixelData};

namespace {

// The unit around the two fields' run-length data.
Unit assemble(const RunWriter& top, const RunWriter& bottom, const std::vector<std::vector<int>>& sequences,
              const std::vector<int>& delays)
{
    Unit unit;
    unit.word(0);
    unit.word(0);
    const int topOffset = 4;
    unit.bytes.insert(unit.bytes.end(), top.bytes.begin(), top.bytes.end());
    const int bottomOffset = int(unit.bytes.size());
    unit.bytes.insert(unit.bytes.end(), bottom.bytes.begin(), bottom.bytes.end());
    unit.put(2, int(unit.bytes.size()));
    for (std::size_t s = 0; s < sequences.size(); ++s) {
        const int start = int(unit.bytes.size());
        unit.word(s < delays.size() ? delays[s] : 0);
        unit.word(0);
        for (int b : sequences[s]) {
            if (b == kPixelData) {
                unit.bytes.push_back(0x06);
                unit.word(topOffset);
                unit.word(bottomOffset);
            } else {
                unit.bytes.push_back(b);
            }
        }
        unit.bytes.push_back(0xFF);
        unit.put(start + 2, s + 1 < sequences.size() ? int(unit.bytes.size()) : start);
    }
    unit.put(0, int(unit.bytes.size()));
    return unit;
}

} // namespace

// A unit with a picture of lines 2 to 5, columns 10 to 19: on every line 4
// background pixels, 3 pattern pixels, the rest emphasis 1. Its control
// sequences are given as command bytes; each sequence's next offset points
// to the following one, the last to itself.
Unit makeUnit(const std::vector<std::vector<int>>& sequences, const std::vector<int>& delays)
{
    RunWriter top, bottom;
    for (RunWriter* w : {&top, &bottom}) {
        for (int line = 0; line < 2; ++line) {
            w->run(4, 0);
            w->run(3, 1);
            w->run(0, 2);
            w->endLine();
        }
    }
    return assemble(top, bottom, sequences, delays);
}

namespace {

// A unit shown at once over the area, each line one run of the pixel type;
// background colour 0 and transparent, the three other types opaque.
Unit filledUnit(int x1, int y1, int x2, int y2, int type)
{
    RunWriter top, bottom;
    for (int line = y1; line <= y2; ++line) {
        RunWriter& w = (line - y1) % 2 == 0 ? top : bottom;
        w.run(0, type);
        w.endLine();
    }
    const std::vector<int> show = {0x01, 0x03, 0x32, 0x10, 0x04, 0xFF, 0xF0, 0x05,
                                   (x1 >> 4) & 0xFF, ((x1 & 0x0F) << 4) | ((x2 >> 8) & 0x0F), x2 & 0xFF,
                                   (y1 >> 4) & 0xFF, ((y1 & 0x0F) << 4) | ((y2 >> 8) & 0x0F), y2 & 0xFF, kPixelData};
    return assemble(top, bottom, {show}, {});
}

} // namespace

Unit makeBackgroundUnit(int width, int height)
{
    return filledUnit(0, 0, width - 1, height - 1, 0);
}

Unit makeCaptionUnit(int x1, int y1, int x2, int y2)
{
    return filledUnit(x1, y1, x2, y2, 1);
}

} // namespace Mp4Test
