#pragma once

#include "files/ZipArchiveFile.h"
#include "files/ZipCreator.h"

#include <Poco/FileStream.h>
#include <Poco/Types.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace VornBench {

// A number from the environment (benchmarks shrink their work with them).
inline Poco::UInt64 environmentNumber(const char* name, Poco::UInt64 fallback)
{
    const char* value = std::getenv(name);
    return value ? std::strtoull(value, nullptr, 10) : fallback;
}

// An archive with one stored entry of pseudo-random bytes (xorshift), so
// that nothing on the way can compress or deduplicate it.
inline void writeStoredArchive(const std::string& path, const std::string& entryName, Poco::UInt64 size)
{
    Poco::FileOutputStream out(path, std::ios::binary | std::ios::trunc);
    Zida::ZipCreator zip(out, true);
    zip.addEntry(entryName, size, Zida::ZipArchiveFile::COMPRESSION_STORED);
    std::vector<Poco::UInt64> block(1 << 17);
    Poco::UInt64 state = 0x9E3779B97F4A7C15ULL;
    for (Poco::UInt64 written = 0; written < size;) {
        for (auto& word : block) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            word = state;
        }
        const auto n = static_cast<std::streamsize>(
            std::min<Poco::UInt64>(block.size() * sizeof(Poco::UInt64), size - written));
        zip.write(reinterpret_cast<const char*>(block.data()), n);
        written += static_cast<Poco::UInt64>(n);
    }
    zip.close();
}

} // namespace VornBench
