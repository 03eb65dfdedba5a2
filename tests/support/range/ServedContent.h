#pragma once

#include <Poco/Types.h>

#include <cstddef>
#include <string>

namespace VornTest {

// The bytes a test server hands out: a zip archive with one stored entry
// whose data is computed from its position, so that large contents need no
// stored file and a byte from the wrong place shows; or a given archive.
class ServedContent {
public:
    ServedContent(Poco::UInt64 dataSize, const std::string& entryName = "movie.mp4", bool wrongCrc = false);
    // Exactly these bytes (a whole archive made by the test); the data
    // offset and size then describe nothing.
    explicit ServedContent(std::string wholeContent);

    Poco::UInt64 size() const;
    void read(Poco::UInt64 offset, char* buffer, std::size_t count) const;
    std::string bytes(Poco::UInt64 offset, std::size_t count) const;
    std::string all() const { return bytes(0, static_cast<std::size_t>(size())); }

    // Where the entry's data starts and how long it is.
    Poco::UInt64 dataOffset() const { return header.size(); }
    Poco::UInt64 dataSize() const { return entrySize; }
    Poco::UInt32 dataCrc() const { return crc; }

private:
    Poco::UInt64 entrySize;
    Poco::UInt32 crc;
    std::string header;
    std::string trailer;
};

// The entry data byte at a position of the entry.
unsigned char generatedByte(Poco::UInt64 position);

} // namespace VornTest
