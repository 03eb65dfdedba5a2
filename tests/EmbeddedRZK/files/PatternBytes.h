#pragma once

#include <cstddef>
#include <string>

namespace VornTest {

// Bytes that differ from their neighbours, so that a byte read from the
// wrong position shows.
inline std::string patternBytes(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 256) & 0xff);
    return bytes;
}

} // namespace VornTest
