// Writes seed corpora for the DVD fuzz targets: stream-information files of
// small synthetic titles, and the sub-picture units inside them.
#include "DvdPackage.h"

#include <fstream>
#include <iostream>
#include <string>

namespace {

// Builds one unit of exactly size bytes: a four-byte header, filler, and a 16-byte control
// sequence at the end. Size and control offset are stored high byte first, so unit(300, 0) starts
// with 01 2C 01 1C (300 and 284). The size must be at least 20, or header and sequence overlap,
// and at most 65535 to fit two bytes.
std::string unit(size_t size, int delay)
{
    std::string bytes(size, '\x11');
    const size_t control = size - 16;
    const unsigned char header[4] = {(unsigned char)(size >> 8), (unsigned char)size, (unsigned char)(control >> 8),
                                     (unsigned char)control};
    bytes.replace(0, 4, reinterpret_cast<const char*>(header), 4);
    // Bytes three and four repeat the control offset, so the sequence names itself as its
    // successor.
    const unsigned char sequence[16] = {(unsigned char)(delay >> 8), (unsigned char)delay, header[2], header[3],
                                        0x01, 0x03, 0x32, 0x10, 0x04, 0xFF, 0xF0, 0x05, 0x00, 0x01, 0x00, 0xFF};
    bytes.replace(control, 16, reinterpret_cast<const char*>(sequence), 16);
    return bytes;
}

void write(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: dvd_mp4_fuzz_seeds <stream-information corpus> <sub-picture corpus>\n";
        return 2;
    }
    using namespace Mp4Test;
    TitleSpec title;
    title.cells.push_back(syntheticCell(1, 1, 14, {0, 1}, 1));
    title.cells.push_back(syntheticCell(1, 2, 6, {1}, 2));
    title.cells[0].compositionOffsets = {14, 4800};
    // Taken after both push_back calls, since a reallocation of title.cells would leave the
    // reference dangling.
    SubpictureCell& sub = title.cells[0].subpictures[0];
    sub.units = {unit(300, 0), unit(2500, 40)};
    sub.starts = {0, 60000};
    write(std::string(argv[1]) + "/two-cells", buildTitleSet(title).info);
    // Drops the second cell and keeps the first with its units, so the two-cell file has to be
    // written before this.
    title.cells.resize(1);
    write(std::string(argv[1]) + "/one-cell", buildTitleSet(title).info);
    write(std::string(argv[2]) + "/small", unit(300, 0));
    write(std::string(argv[2]) + "/large", unit(2500, 40));
    return 0;
}
