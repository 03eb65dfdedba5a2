#pragma once

#include "files/PositionCountingOutputStream.h"
#include "files/ZipArchiveFile.h"

#include <Poco/BufferedStreamBuf.h>

#include <memory>
#include <string>
#include <vector>

namespace Poco {
class Checksum;
class Path;
}

namespace Zida {

class RawDeflatingOutputStream;

// The stream buffer of ZipCreator: whatever is written to it becomes the
// content of the entry opened last. Entries are stored or raw-deflated; on
// a seekable output each local header is rewritten with the final sizes and
// CRC, on a forward-only output a data descriptor follows each entry.
class ZipCreatorStreamBuf : public Poco::BufferedStreamBuf {
public:
    ZipCreatorStreamBuf(std::ostream& out, bool seekable);
    ~ZipCreatorStreamBuf() override;

    // Closes the entry being written and opens a new one; the record may be
    // changed (utf8Name, executable) until its first byte is written and is
    // valid until the next addEntry.
    ZipArchiveFile* addEntry(const std::string& name, Poco::UInt64 expectedSize,
                             ZipArchiveFile::CompressionMethod method);
    void closeEntry();
    // Folder entries ('a/', 'a/b/', ...) for every level of the folder that
    // the archive does not hold yet. Only between entries.
    void createDirectoryEntry(const Poco::Path& folder);
    // Closes the entry and writes the central directory and end records.
    void close();

    // When set, addEntry first writes folder entries for the name's folders.
    bool addFolderEntries;

protected:
    int writeToDevice(const char* buffer, std::streamsize length) override;

private:
    void writeLocalHeaderNow();
    void rewriteLocalHeader();
    void writeEndRecords(Poco::UInt64 directoryOffset, Poco::UInt64 directorySize);

    std::ostream& out;
    // Every byte appended to `out` goes through here, so positions are known
    // on forward-only outputs too.
    PositionCountingOutputStream sink;
    std::vector<ZipArchiveFile> entries;
    bool closed;
    bool seekable;
    bool zip64;
    ZipArchiveFile* currentEntry;
    std::unique_ptr<Poco::Checksum> crc;
    Poco::UInt64 dataStart;
    bool useDataDescriptor;
    bool headerWritten;
    // The layout the local header was first written with; a rewrite in
    // place must keep its length.
    bool headerHasZip64Field;
    // For a deflated entry: raw deflate data into the output.
    std::unique_ptr<RawDeflatingOutputStream> deflater;
    std::ostream* target;
    Poco::UInt64 bytesWritten;
};

} // namespace Zida
