#pragma once

#include "files/ZipArchiveFile.h"

#include <string>
#include <vector>

namespace ItemTest {

struct ArchiveEntry {
    std::string name;
    std::string content;
    Zida::ZipArchiveFile::CompressionMethod method = Zida::ZipArchiveFile::COMPRESSION_STORED;
};

// The bytes of a zip archive holding the entries, written by ZipCreator.
std::string zipOf(const std::vector<ArchiveEntry>& entries);

} // namespace ItemTest
