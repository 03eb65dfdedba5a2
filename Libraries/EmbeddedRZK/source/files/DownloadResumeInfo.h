#pragma once

#include "files/DownloadChunk.h"

#include <Poco/Types.h>

#include <iosfwd>
#include <string>
#include <vector>

namespace Zida {

// The resume information at the start of a download's first data file:
// a 128-byte header (magic "DNFO", version, sizes, text lengths), the chunk
// status table, the download address and the content id. Every number is
// little-endian; the texts have no terminator.
class DownloadResumeInfo {
public:
    static constexpr Poco::UInt32 MAGIC = 0x4F464E44;
    static constexpr Poco::UInt32 VERSION = 4;
    static constexpr Poco::UInt64 HEADER_SIZE = 128;
    static constexpr Poco::UInt64 TABLE_OFFSET = HEADER_SIZE;
    // No download this program writes uses more than 512 KiB; the bound keeps
    // a damaged header from describing chunks nobody could buffer.
    static constexpr Poco::Int32 MAX_CHUNK_SIZE = 64 * 1024 * 1024;

    Poco::UInt32 version = VERSION;
    Poco::Int32 chunkSize = 0;
    Poco::UInt64 totalSize = 0;
    Poco::Int64 maxDataFileSize = 0;
    std::string uri;
    std::string contentId;
    std::vector<DownloadChunk> chunks;
    bool hasChecksums = true;

    // Bytes of one chunk table entry: 8 with checksums (version 4), else 4.
    Poco::UInt64 tableEntrySize() const;
    // Bytes of the whole resume information; storage slot 0 starts there.
    Poco::UInt64 size() const;

    // The whole resume information, always in the current version.
    std::string encode() const;
    // The chunk status table alone: slot and CRC of every complete chunk,
    // -1 and 0 for every other.
    static std::string encodeChunkTable(const std::vector<DownloadChunk>& chunks, bool withChecksums);

    // Reads resume information of fileSize bytes and checks every field
    // before it is used. Throws Poco::Exception with "Missing resume
    // information" (too short), "Invalid resume information" (damaged) or
    // "Invalid resume info version" (newer than this program).
    static DownloadResumeInfo read(std::istream& in, Poco::UInt64 fileSize);

    // Takes the loaded flags, slots and CRCs from an encoded chunk status
    // table (as encodeChunkTable gives it). Throws "Invalid resume
    // information" when its length or its slots do not fit.
    void applyChunkTable(const std::string& table);

    // The chunk journal kept beside the data file: an encoded chunk status
    // table followed by its CRC-32, so that a journal whose rewrite was cut
    // short is known as such.
    static std::string encodeJournal(const std::string& table);
    // Takes the table of a whole journal (as applyChunkTable does) and
    // returns true; a journal cut short is left alone (false). A journal of
    // the table alone, as earlier versions renamed it into place complete,
    // counts as whole.
    bool applyJournal(const std::string& journal);

private:
    void checkSlots() const;
};

} // namespace Zida
