/*
 * Turns a plain byte stream into a zip archive, one entry at a time. addEntry finishes the
 * previous entry and records a new one; buffered bytes then arrive in writeToDevice, which writes
 * the local header before the first of them and passes them to the output directly or through the
 * deflater. closeEntry derives CRC and sizes from what was written and stores them in the header
 * or in a descriptor. close adds the directory and end records. Offsets are taken from sink, so
 * its position must match the end of the archive whenever something is appended.
 */
#include "files/ZipCreatorStreamBuf.h"

#include "files/LittleEndian.h"
#include "files/RawDeflatingOutputStream.h"
#include "files/ZipArchive.h"

#include <Poco/Checksum.h>
#include <Poco/Exception.h>
#include <Poco/Path.h>
#include <Poco/Timestamp.h>

#include <algorithm>

namespace Zida {

namespace {

const std::streamsize BUFFER_SIZE = 16384;
const Poco::UInt64 FIELD_32_LIMIT = 0xFFFFFFFF;
const Poco::UInt64 FIELD_16_LIMIT = 0xFFFF;

bool needsZip64(Poco::UInt64 value)
{
    return value >= FIELD_32_LIMIT;
}

} // namespace

ZipCreatorStreamBuf::ZipCreatorStreamBuf(std::ostream& out, bool seekable)
    : Poco::BufferedStreamBuf(BUFFER_SIZE, std::ios::out)
    , addFolderEntries(false)
    , out(out)
    , sink(out)
    , closed(false)
    , seekable(seekable)
    , zip64(false)
    , currentEntry(nullptr)
    , dataStart(0)
    , useDataDescriptor(!seekable)
    , headerWritten(false)
    , headerHasZip64Field(false)
    , target(&sink)
    , bytesWritten(0)
{
}

ZipCreatorStreamBuf::~ZipCreatorStreamBuf()
{
    try {
        close();
    } catch (...) {
        // A destructor must not throw; the caller learns of failures by
        // closing explicitly or from the state of its output.
    }
}

ZipArchiveFile* ZipCreatorStreamBuf::addEntry(const std::string& name, Poco::UInt64 expectedSize,
                                              ZipArchiveFile::CompressionMethod method)
{
    if (closed)
        throw Poco::IllegalStateException("Archive already closed");
    if (method != ZipArchiveFile::COMPRESSION_STORED && method != ZipArchiveFile::COMPRESSION_DEFLATED)
        throw Poco::InvalidArgumentException("Unsupported compression method");
    // Must come first: it writes the old entry's buffered bytes and trailer, which move the
    // position that the new entry takes as its offset.
    closeEntry();
    if (addFolderEntries) {
        // For 'a/b/c.txt' this leaves the folder 'a/b/', which yields the entries 'a/' and 'a/b/'
        // ahead of the file.
        Poco::Path folder(name, Poco::Path::PATH_UNIX);
        folder.setFileName("");
        createDirectoryEntry(folder);
    }

    headerWritten = false;
    crc.reset(new Poco::Checksum(Poco::Checksum::TYPE_CRC32));

    ZipArchiveFile entry;
    entry.name = name;
    entry.localHeaderOffset = sink.position();
    entry.uncompressedSize = expectedSize;
    entry.compressedSize = expectedSize;
    entry.compressionMethod = method;
    // The header stores the name's length in 16 bits. Checking before the record is added means
    // that a refused name leaves no entry behind.
    if (entry.storedName().size() > FIELD_16_LIMIT)
        throw Poco::InvalidArgumentException("Entry name too long", name);
    useDataDescriptor = !seekable;
    bytesWritten = 0;
    target = &sink;

    if (method == ZipArchiveFile::COMPRESSION_DEFLATED) {
        deflater.reset(new RawDeflatingOutputStream(sink));
        target = deflater.get();
        entry.compressionLevel = -1;
    }

    entries.push_back(entry);
    // Taken after push_back, which may move the elements of the vector; the next added entry can
    // invalidate it in the same way.
    currentEntry = &entries.back();
    return currentEntry;
}

// Receives the buffer's content when it fills up or is synced. Leaving the header until the first
// bytes arrive gives the caller time to change the record after addEntry.
int ZipCreatorStreamBuf::writeToDevice(const char* buffer, std::streamsize length)
{
    if (!currentEntry)
        throw Poco::FileException("No file created");
    if (length <= 0)
        return 0;
    if (!headerWritten)
        writeLocalHeaderNow();
    target->write(buffer, length);
    // CRC and bytesWritten cover the bytes before compression; the compressed size comes from sink
    // positions instead.
    crc->update(buffer, static_cast<unsigned int>(length));
    bytesWritten += static_cast<Poco::UInt64>(length);
    return static_cast<int>(length);
}

void ZipCreatorStreamBuf::writeLocalHeaderNow()
{
    // CRC 0 and the expected sizes for now: a seekable output gets the real
    // values later, a forward-only one in the data descriptor.
    headerHasZip64Field = currentEntry->sizesNeedZip64();
    currentEntry->writeLocalFileHeader(sink, useDataDescriptor, headerHasZip64Field);
    dataStart = sink.position();
    headerWritten = true;
}

// The order matters: sync sends the last buffered bytes to the target, closing the deflater writes
// its remaining output, and only then does the sink's position mark the end of the data.
void ZipCreatorStreamBuf::closeEntry()
{
    if (!currentEntry) {
        if (pptr() > pbase()) {
            // Drops bytes written without an open entry. Otherwise they would end up in the next
            // entry, and a later close would fail again.
            setp(pbase(), epptr());
            throw Poco::FileException("No file created");
        }
        return;
    }
    sync();
    // An empty entry on a forward-only output still needs its header, and needs it before the
    // deflater writes its closing bytes. On a seekable output rewriteLocalHeader handles this
    // case.
    if (!seekable && !headerWritten)
        writeLocalHeaderNow();

    if (deflater) {
        deflater->close();
        deflater.reset();
        target = &sink;
    }

    ZipArchiveFile& entry = *currentEntry;
    // Data starting at 1059 with the sink now at 1459 makes 400 compressed bytes. Without a header
    // dataStart still belongs to an earlier entry, so the size is set to 0.
    entry.compressedSize = headerWritten ? sink.position() - dataStart : 0;
    if (needsZip64(entry.compressedSize) || needsZip64(sink.position()))
        zip64 = true;
    entry.uncompressedSize = bytesWritten;
    entry.crc32 = crc->checksum();

    if (seekable)
        rewriteLocalHeader();
    else
        entry.writeDataDescriptor(sink);

    crc.reset();
    currentEntry = nullptr;
}

// Writes to out directly rather than through sink, so that going back over old bytes does not
// count as appended output. The flush comes before the seek so that pending bytes land in their
// own place.
void ZipCreatorStreamBuf::rewriteLocalHeader()
{
    ZipArchiveFile& entry = *currentEntry;
    const Poco::UInt64 end = sink.position();
    sink.flush();
    out.seekp(static_cast<std::streamoff>(entry.localHeaderOffset));

    if (!headerWritten) {
        // Nothing was written into the entry: the header now covers what
        // the deflater left at its place, and the entry ends with it. With
        // no data left it is a stored entry; a deflated one would need the
        // empty deflate block that inflaters insist on.
        entry.compressionMethod = ZipArchiveFile::COMPRESSION_STORED;
        entry.compressionLevel = 0;
        entry.writeLocalFileHeader(out, false);
        // Moves the count back to the header's end, so the next record overwrites what the
        // deflater left. An entry at 1000 with a 9-byte name ends at 1039.
        sink.setPosition(static_cast<Poco::UInt64>(std::streamoff(out.tellp())));
        return;
    }
    // The new header has the same length as the old one in both cases. An entry announced with 5
    // GiB that received 10 bytes keeps its zip64 field and stores 10 there.
    if (headerHasZip64Field || !entry.sizesNeedZip64()) {
        entry.writeLocalFileHeader(out, false, headerHasZip64Field);
        out.seekp(static_cast<std::streamoff>(end));
        return;
    }
    // The entry grew past 4 GiB although a smaller size was announced: the
    // header has no room for the zip64 sizes, so it points to a data
    // descriptor instead, and the data stays where it is.
    ZipArchiveFile announced = entry;
    announced.crc32 = 0;
    announced.compressedSize = 0;
    announced.uncompressedSize = 0;
    announced.writeLocalFileHeader(out, true, false);
    out.seekp(static_cast<std::streamoff>(end));
    // Goes through sink so that the position includes it. The sizes are 8 bytes wide here, and
    // entry itself keeps the real values for the directory.
    entry.writeDataDescriptor(sink);
}

// Builds the path level by level, so parents precede their children. With 'a/' present, the folder
// 'a/b/' adds one entry. Each is complete at once: a header with zero sizes and no data.
void ZipCreatorStreamBuf::createDirectoryEntry(const Poco::Path& folder)
{
    std::string level;
    for (int i = 0; i < folder.depth(); ++i) {
        level += folder.directory(i) + "/";
        const bool present = std::any_of(entries.begin(), entries.end(), [&level](const ZipArchiveFile& entry) {
            return entry.directory && entry.name == level;
        });
        if (present)
            continue;
        ZipArchiveFile entry;
        entry.name = level;
        entry.directory = true;
        entry.localHeaderOffset = sink.position();
        entry.writeLocalFileHeader(sink, false);
        entries.push_back(entry);
    }
}

void ZipCreatorStreamBuf::close()
{
    if (closed)
        return;
    closeEntry();

    // Taken after closeEntry, which may still append data or a descriptor or move the position
    // back.
    const Poco::UInt64 directoryOffset = sink.position();
    for (const ZipArchiveFile& entry : entries)
        entry.writeDirectoryEntry(sink);
    const Poco::UInt64 directorySize = sink.position() - directoryOffset;

    // 0xFFFF entries and 0xFFFFFFFF bytes are the markers that send readers
    // to the zip64 record, so they already need it.
    if (entries.size() >= FIELD_16_LIMIT || needsZip64(directoryOffset) || needsZip64(directorySize))
        zip64 = true;
    writeEndRecords(directoryOffset, directorySize);
    sink.flush();
    closed = true;
}

void ZipCreatorStreamBuf::writeEndRecords(Poco::UInt64 directoryOffset, Poco::UInt64 directorySize)
{
    const Poco::UInt64 count = entries.size();
    std::string record;
    if (zip64) {
        // The zip64 record is first in the string, which is written in one piece at the end, so
        // the current position is its offset.
        const Poco::UInt64 record64Offset = sink.position();
        LittleEndian::append32(record, ZipArchive::HEADER_CENTRAL_FOOTER64);
        // Counts the bytes after this field: two 2-byte, two 4-byte and four 8-byte values.
        LittleEndian::append64(record, 44);
        LittleEndian::append16(record, 45);
        LittleEndian::append16(record, 45);
        LittleEndian::append32(record, 0);
        LittleEndian::append32(record, 0);
        LittleEndian::append64(record, count);
        LittleEndian::append64(record, count);
        LittleEndian::append64(record, directorySize);
        LittleEndian::append64(record, directoryOffset);

        LittleEndian::append32(record, ZipArchive::HEADER_CENTRAL_LOCATOR64);
        LittleEndian::append32(record, 0);
        LittleEndian::append64(record, record64Offset);
        LittleEndian::append32(record, 1);
    }
    // 70000 entries are shown as 65535, the marker; the zip64 record has the true count.
    const Poco::UInt16 shownCount = static_cast<Poco::UInt16>(std::min(count, FIELD_16_LIMIT));
    LittleEndian::append32(record, ZipArchive::HEADER_CENTRAL);
    LittleEndian::append16(record, 0);
    LittleEndian::append16(record, 0);
    LittleEndian::append16(record, shownCount);
    LittleEndian::append16(record, shownCount);
    LittleEndian::append32(record, static_cast<Poco::UInt32>(std::min(directorySize, FIELD_32_LIMIT)));
    // The marker is used whenever a zip64 record exists, so a reader is sent there even if count
    // and directory size fit their fields, as with a single huge entry.
    LittleEndian::append32(record, zip64 ? static_cast<Poco::UInt32>(FIELD_32_LIMIT) : static_cast<Poco::UInt32>(directoryOffset));
    LittleEndian::append16(record, 0);
    sink.write(record.data(), static_cast<std::streamsize>(record.size()));
}

} // namespace Zida
