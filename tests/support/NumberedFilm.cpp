#include "support/NumberedFilm.h"

#include <Poco/Environment.h>
#include <Poco/Exception.h>
#include <Poco/Path.h>
#include <Poco/Process.h>

#include <cstdlib>
#include <string>
#include <utility>

namespace VornTest {

namespace {

// The picture's layout: the grid of blocks stands inside a grey frame.
constexpr int pictureWidth = 320;
constexpr int pictureHeight = 180;
constexpr int gridLeft = 32;
constexpr int gridTop = 18;
constexpr int blockWidth = 64;
constexpr int blockHeight = 36;
constexpr int numberBits = 13;
constexpr int invertedFirstBit = 13;
constexpr int alwaysWhite = 14;
constexpr int alwaysBlack = 15;
// Brightness read as the grey frame (not the black around the picture), as
// a white block, and as a black one; a block in between is a picture drawn
// over the last.
constexpr int frameAbove = 60;
constexpr int whiteAbove = 180;
constexpr int blackBelow = 75;

std::string block(int index, const std::string& enable)
{
    const int x = gridLeft + blockWidth * (index % 4);
    const int y = gridTop + blockHeight * (index / 4);
    std::string box = ",drawbox=x=" + std::to_string(x) + ":y=" + std::to_string(y) + ":w=" +
                      std::to_string(blockWidth) + ":h=" + std::to_string(blockHeight) + ":color=white:t=fill";
    return enable.empty() ? box : box + ":enable='" + enable + "'";
}

// The first and last places on a line where the picture's frame or what it
// holds shows; -1 for both where nothing does.
std::pair<int, int> frameExtent(const std::vector<int>& line)
{
    int first = -1;
    int last = -1;
    for (int at = 0; at < int(line.size()); ++at)
        if (line[at] > frameAbove) {
            if (first < 0)
                first = at;
            last = at;
        }
    return {first, last};
}

} // namespace

bool NumberedFilm::make(const std::string& path, int seconds)
{
    Poco::Path ffmpeg;
    if (!Poco::Path::find(Poco::Environment::get("PATH", ""), "ffmpeg", ffmpeg))
        return false;
    const std::string length = std::to_string(seconds);
    std::string picture = "color=c=gray:s=320x180:r=25:d=" + length +
                          ",drawbox=x=32:y=18:w=256:h=144:color=black:t=fill";
    for (int bit = 0; bit < numberBits; ++bit)
        picture += block(bit, "bitand(n," + std::to_string(1 << bit) + ")");
    picture += block(invertedFirstBit, "not(bitand(n,1))") + block(alwaysWhite, "");
    const std::string sound =
        "aevalsrc='0.1*sin(2*PI*250*t)+0.5*sin(2*PI*1000*t)*lt(mod(t,1),0.05)':s=48000:d=" + length;
    const Poco::Process::Args args = {"-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi",
                                      "-i", picture, "-f", "lavfi", "-i", sound, "-c:v", "libx264", "-preset",
                                      "veryfast", "-g", "50", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "128k",
                                      "-ac", "2", "-ar", "48000", "-movflags", "+faststart", path};
    try {
        return Poco::Process::launch(ffmpeg.toString(), args).wait() == 0;
    } catch (const Poco::Exception&) {
        return false;
    }
}

FrameNumberProbe::FrameNumberProbe(LumaGrab grab, GrabArea searched)
    : m_grab(std::move(grab))
    , m_searched(searched)
{
}

bool FrameNumberProbe::locate()
{
    // Across the middle: the grey frame's outer edges are the picture's.
    const int middle = m_searched.y + m_searched.height / 2;
    const auto [left, right] = frameExtent(m_grab({m_searched.x, middle, m_searched.width, 1}));
    if (left < 0 || right - left < pictureWidth / 4)
        return false;
    // Down the frame's left side.
    const int width = right - left + 1;
    const int side = m_searched.x + left + width * (gridLeft / 2) / pictureWidth;
    const auto [top, bottom] = frameExtent(m_grab({side, m_searched.y, 1, m_searched.height}));
    const int height = bottom - top + 1;
    // The picture keeps its shape.
    if (top < 0 || std::abs(width * pictureHeight - height * pictureWidth) > width * pictureHeight / 20)
        return false;
    m_picture = {m_searched.x + left, m_searched.y + top, width, height};
    return true;
}

int FrameNumberProbe::blockOnLine(const std::vector<int>& line, int column) const
{
    const int x = (gridLeft + blockWidth * column + blockWidth / 2) * m_picture.width / pictureWidth;
    return x < int(line.size()) ? line[x] : -1;
}

int FrameNumberProbe::read()
{
    if (m_picture.width == 0 && !locate())
        return -1;
    int blocks[16] = {};
    for (int row = 0; row < 4; ++row) {
        const int y = m_picture.y + (gridTop + blockHeight * row + blockHeight / 2) * m_picture.height / pictureHeight;
        const std::vector<int> line = m_grab({m_picture.x, y, m_picture.width, 1});
        for (int column = 0; column < 4; ++column)
            blocks[row * 4 + column] = blockOnLine(line, column);
    }
    int number = 0;
    for (int index = 0; index < 16; ++index) {
        const bool white = blocks[index] > whiteAbove;
        const bool wrong = (!white && (blocks[index] < 0 || blocks[index] >= blackBelow)) ||
                           (index == invertedFirstBit && white == bool(number & 1)) ||
                           (index == alwaysWhite && !white) || (index == alwaysBlack && white);
        if (wrong) {
            // Found again next time: the picture may have moved.
            m_picture = {};
            return -1;
        }
        if (index < numberBits && white)
            number |= 1 << index;
    }
    return number;
}

} // namespace VornTest
