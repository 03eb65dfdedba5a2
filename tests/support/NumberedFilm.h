#pragma once

#include <functional>
#include <string>
#include <vector>

namespace VornTest {

// A film that tells which of its pictures shows and when its sound is heard,
// for judging sound against picture: 25 pictures a second of 320 × 180,
// each showing its number as a grid of 4 × 4 black and white blocks on grey
// (bits 0 to 12 of the number, the first bit inverted, one block always
// white and one always black), and a sound of a quiet 250 Hz tone with a
// 50 ms 1 kHz beep at every whole second (48000 Hz, stereo).
namespace NumberedFilm {

constexpr int framesPerSecond = 25;

// Makes the film (MP4 of H.264 and AAC) with ffmpeg; false when that fails
// or ffmpeg is not installed.
bool make(const std::string& path, int seconds);

} // namespace NumberedFilm

// A rectangle in the coordinates of a grab.
struct GrabArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The brightness (0 to 255) of the pixels of a rectangle as the screen shows
// them, row by row; empty when it could not be read.
using LumaGrab = std::function<std::vector<int>(const GrabArea&)>;

// Reads the number of the numbered film's picture shown in an area of the
// screen, wherever and however large the picture is drawn in it.
class FrameNumberProbe {
public:
    FrameNumberProbe(LumaGrab grab, GrabArea searched);

    // The number of the picture shown now; -1 when none can be read (no
    // picture of the film there, or one drawn over the last).
    int read();
    // Where the picture was found; empty before.
    GrabArea picture() const { return m_picture; }

private:
    bool locate();
    // The block's brightness on a line grabbed across the picture.
    int blockOnLine(const std::vector<int>& line, int column) const;

    LumaGrab m_grab;
    GrabArea m_searched;
    GrabArea m_picture;
};

} // namespace VornTest
