#pragma once

#include "files/ZipArchiveFile.h"

#include <Poco/Types.h>

#include <atomic>
#include <iosfwd>
#include <string>
#include <unordered_map>
#include <vector>

namespace Zida {

// The central directory of a zip or zip64 archive read from a seekable
// stream. Every count, offset and size taken from the archive is checked
// against the stream's size before it drives a seek or an allocation, so a
// damaged or hostile archive ends in an exception.
class ZipArchive {
public:
    static constexpr Poco::UInt32 HEADER_CENTRAL = 0x06054B50;
    static constexpr Poco::UInt32 HEADER_FILE = 0x02014B50;
    static constexpr Poco::UInt32 HEADER_LOCAL_FILE = 0x04034B50;
    static constexpr Poco::UInt32 HEADER_DATA_DESCRIPTOR = 0x08074B50;
    static constexpr Poco::UInt32 HEADER_CENTRAL_LOCATOR64 = 0x07064B50;
    static constexpr Poco::UInt32 HEADER_CENTRAL_FOOTER64 = 0x06064B50;

    // The stream is not owned; it must outlive the archive and every entry
    // stream made from it.
    explicit ZipArchive(std::istream& stream);
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    std::vector<ZipArchiveFile> files;
    std::istream& stream;
    bool zip64;
    // Where the parse found the end records and the directory (the zip64
    // record's position is 0 when the archive has none).
    Poco::UInt64 archiveSize = 0;
    Poco::UInt64 endRecordPosition = 0;
    Poco::UInt64 endRecord64Position = 0;
    Poco::UInt64 directoryOffset = 0;
    mutable std::atomic<bool> verifyCancelled;

    // The first entry (in directory order) whose name equals the given one
    // case-insensitively, after the request is brought into canonical form.
    const ZipArchiveFile* findFile(const std::string& name) const;
    // The whole entry; empty when there is no such entry.
    std::string getFileAsString(const std::string& name) const;
    // Recomputes every unencrypted entry's CRC-32; throws on a difference.
    void verify() const;
    // Makes a running verify return before its next block.
    void cancelVerify() const;

private:
    void parse();

    // Case-folded name -> index of the first entry in `files` with it.
    std::unordered_map<std::string, std::size_t> index;
};

} // namespace Zida
