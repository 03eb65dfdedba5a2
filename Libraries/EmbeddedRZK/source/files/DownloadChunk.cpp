/*
 * Divides a content into chunks of one size, with the chunk count fixing the table's length.
 */
#include "files/DownloadChunk.h"

#include <algorithm>

namespace Zida {

Poco::UInt64 chunkCount(Poco::UInt64 totalSize, Poco::Int32 chunkSize)
{
    const auto size = static_cast<Poco::UInt64>(chunkSize);
    // chunkSize must be above 0; 10 bytes in chunks of 4 give 2 + 1 = 3, sized 4, 4 and 2.
    return totalSize / size + (totalSize % size != 0 ? 1 : 0);
}

std::vector<DownloadChunk> buildChunkTable(Poco::UInt64 totalSize, Poco::Int32 chunkSize)
{
    std::vector<DownloadChunk> chunks(chunkCount(totalSize, chunkSize));
    Poco::UInt64 offset = 0;
    for (DownloadChunk& chunk : chunks) {
        chunk.offset = offset;
        chunk.size = static_cast<Poco::Int32>(
            std::min<Poco::UInt64>(static_cast<Poco::UInt64>(chunkSize), totalSize - offset));
        offset += static_cast<Poco::UInt64>(chunk.size);
    }
    return chunks;
}

} // namespace Zida
