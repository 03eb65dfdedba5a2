#pragma once

#include <Poco/Types.h>

#include <vector>

namespace Zida {

// One fixed-size piece of a download's content and where its bytes are kept.
struct DownloadChunk {
    Poco::Int32 size = 0;      // bytes of content in the chunk
    Poco::UInt64 offset = 0;   // position of its first byte in the content
    Poco::Int32 loaded = 0;    // 1 once every byte is stored and flushed
    Poco::Int32 filled = 0;    // bytes stored so far, from its start
    Poco::Int32 slot = -1;     // storage slot holding its bytes, -1 for none
    Poco::UInt32 crc = 0;      // CRC-32 of the bytes stored so far
};

// The chunks of a content of totalSize bytes; only the last can be shorter.
std::vector<DownloadChunk> buildChunkTable(Poco::UInt64 totalSize, Poco::Int32 chunkSize);

// Number of chunks a content of totalSize bytes is divided into.
Poco::UInt64 chunkCount(Poco::UInt64 totalSize, Poco::Int32 chunkSize);

} // namespace Zida
