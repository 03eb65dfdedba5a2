/*
 * Puts together a zip archive with a single stored entry without keeping the entry's data: only
 * the bytes before it (header) and after it (trailer) are in memory. The constructor runs through
 * the generated data once for its CRC, which the zip records need; read later computes the same
 * bytes again from their positions. Nothing changes after construction.
 */
#include "support/range/ServedContent.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace VornTest {

namespace {

Poco::UInt64 mix(Poco::UInt64 x)
{
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

// Writes the lowest byte first, as zip wants it: 0x04034b50 in 4 bytes becomes 50 4b 03 04. Higher
// bytes than asked for are dropped, so a value must fit its field.
void append(std::string& out, Poco::UInt64 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

} // namespace

// Eight neighbouring positions share one mixed number, each taking its own byte: position 10 takes
// mix(1) shifted right by 16.
unsigned char generatedByte(Poco::UInt64 position)
{
    return static_cast<unsigned char>(mix(position / 8) >> (8 * (position % 8)));
}

ServedContent::ServedContent(Poco::UInt64 dataSize, const std::string& entryName, bool wrongCrc)
    : entrySize(dataSize), crc(0)
{
    uLong sum = crc32(0, nullptr, 0);
    std::vector<char> block(1 << 20);
    for (Poco::UInt64 at = 0; at < dataSize; at += block.size()) {
        const std::size_t n = static_cast<std::size_t>(std::min<Poco::UInt64>(block.size(), dataSize - at));
        for (std::size_t i = 0; i < n; ++i)
            block[i] = static_cast<char>(generatedByte(at + i));
        sum = crc32(sum, reinterpret_cast<const Bytef*>(block.data()), static_cast<uInt>(n));
    }
    // Flipping one bit is enough for a mismatch. Both zip records and dataCrc() then carry the
    // wrong value, while the data stays as it is.
    crc = static_cast<Poco::UInt32>(sum) ^ (wrongCrc ? 1u : 0u);

    // The fields a local header and a central directory entry share, from
    // the version needed to the extra field length: stored, no flags.
    std::string shared;
    append(shared, 20, 2);
    append(shared, 0, 2);
    append(shared, 0, 2);
    append(shared, 0, 2);
    // The earliest date the format can express, 1 January 1980; a zero would name month 0 and day
    // 0.
    append(shared, 0x21, 2);
    append(shared, crc, 4);
    append(shared, dataSize, 4);
    append(shared, dataSize, 4);
    append(shared, entryName.size(), 2);
    append(shared, 0, 2);

    append(header, 0x04034b50, 4);
    header += shared + entryName;

    std::string central;
    append(central, 0x02014b50, 4);
    append(central, 20, 2);
    central += shared;
    // Comment length, disk, attributes, local header offset.
    append(central, 0, 2);
    append(central, 0, 2);
    append(central, 0, 2);
    append(central, 0, 4);
    append(central, 0, 4);
    central += entryName;

    trailer = central;
    append(trailer, 0x06054b50, 4);
    append(trailer, 0, 2);
    append(trailer, 0, 2);
    append(trailer, 1, 2);
    append(trailer, 1, 2);
    append(trailer, central.size(), 4);
    // Where the central directory starts. With the default name the header has 39 bytes, so 1000
    // bytes of data put it at 1039.
    append(trailer, header.size() + dataSize, 4);
    append(trailer, 0, 2);
}

// All bytes go into header; with no entry data and an empty trailer, size and read need no special
// case.
ServedContent::ServedContent(std::string wholeContent)
    : entrySize(0), crc(0), header(std::move(wholeContent))
{
}

Poco::UInt64 ServedContent::size() const
{
    return header.size() + entrySize + trailer.size();
}

// The caller keeps offset + count within size(). With a header of 39 bytes, offset 39 is the
// data's position 0.
void ServedContent::read(Poco::UInt64 offset, char* buffer, std::size_t count) const
{
    const Poco::UInt64 dataEnd = header.size() + entrySize;
    for (std::size_t i = 0; i < count; ++i) {
        const Poco::UInt64 at = offset + i;
        if (at < header.size())
            buffer[i] = header[static_cast<std::size_t>(at)];
        else if (at < dataEnd)
            buffer[i] = static_cast<char>(generatedByte(at - header.size()));
        else
            buffer[i] = trailer[static_cast<std::size_t>(at - dataEnd)];
    }
}

std::string ServedContent::bytes(Poco::UInt64 offset, std::size_t count) const
{
    std::string out(count, '\0');
    read(offset, &out[0], count);
    return out;
}

} // namespace VornTest
