/*
 * Compares the directory of an already parsed archive with the raw bytes around it and throws
 * Poco::DataFormatException at the first disagreement. verify starts with the end records, then
 * walks the directory records in step with archive.files and hands each to checkEntry, which
 * compares it with the local header and any data descriptor. Each entry yields the byte range it
 * takes, and the sorted ranges reveal overlaps at the end. Archive bytes are fetched through
 * Reader, which keeps reads within the archive's size. Entry data is not decompressed here;
 * recomputing the CRC is left to ZipArchive::verify.
 */
#include "files/ZipArchiveCheck.h"

#include "files/LittleEndian.h"
#include "files/ZipArchive.h"

#include <Poco/Exception.h>

#include <algorithm>
#include <istream>
#include <vector>

namespace Zida {

namespace {

const std::size_t END_RECORD_SIZE = 22;
const std::size_t LOCATOR64_SIZE = 20;
const std::size_t END_RECORD64_SIZE = 56;
// The zip64 end record's size field does not count the record's first 12 bytes, so the smallest
// record of 56 bytes states 44.
const Poco::UInt64 END_RECORD64_MIN_REST = 44;
const std::size_t CENTRAL_HEADER_SIZE = 46;
const std::size_t LOCAL_HEADER_SIZE = 30;
const Poco::UInt16 FLAG_DATA_DESCRIPTOR = 1 << 3;
const Poco::UInt16 ZIP64_FIELD_ID = 0x0001;
// A field with all bits set holds no value of its own but defers to the zip64 data.
const Poco::UInt16 MARK16 = 0xFFFF;
const Poco::UInt32 MARK32 = 0xFFFFFFFF;

// noreturn lets a function that returns a value, such as checkDataDescriptor, end in a failure
// without a return statement.
[[noreturn]] void fail(const std::string& what)
{
    throw Poco::DataFormatException("Damaged archive: " + what);
}

[[noreturn]] void entryFails(const ZipArchiveFile& entry, const std::string& what)
{
    fail("the local header of " + entry.name + " disagrees with its directory record (" + what + ")");
}

// Bounded access to the archive's stream, which it shares and does not own. Each read seeks for
// itself, so reads may come in any order.
class Reader {
public:
    Reader(std::istream& in, Poco::UInt64 size) : in(in), size(size) {}

    // length bytes at position, which must lie inside the archive.
    std::string at(Poco::UInt64 position, std::size_t length, const std::string& what)
    {
        // Testing the position first keeps the subtraction from wrapping. In a 100-byte archive,
        // 20 bytes at 90 fail because only 10 are left.
        if (position > size || size - position < length)
            fail(what + " lies outside the archive");
        std::string bytes(length, '\0');
        // An earlier failed read on the shared stream would otherwise make this one fail too.
        in.clear();
        in.seekg(static_cast<std::streamoff>(position));
        in.read(&bytes[0], static_cast<std::streamsize>(length));
        if (in.gcount() != static_cast<std::streamsize>(length))
            fail(what + " cannot be read");
        return bytes;
    }

private:
    std::istream& in;
    const Poco::UInt64 size;
};

// This and the two readers below do no bounds check: the caller must have fetched enough bytes
// beyond the offset.
Poco::UInt16 u16(const std::string& bytes, std::size_t offset)
{
    return LittleEndian::get16(bytes.data() + offset);
}

Poco::UInt32 u32(const std::string& bytes, std::size_t offset)
{
    return LittleEndian::get32(bytes.data() + offset);
}

Poco::UInt64 u64(const std::string& bytes, std::size_t offset)
{
    return LittleEndian::get64(bytes.data() + offset);
}

// The 8-byte values of the zip64 field of an extra block, in order.
std::vector<Poco::UInt64> zip64Values(const std::string& extra)
{
    std::vector<Poco::UInt64> values;
    // Each field is a 2-byte id, a 2-byte length and that many bytes of data. Fewer than 4 bytes
    // left over at the end are ignored.
    for (std::size_t at = 0; at + 4 <= extra.size();) {
        const std::size_t length = u16(extra, at + 2);
        // A field running past the block ends the scan with no values, so a header that defers to
        // zip64 then fails in checkLocalSizes.
        if (length > extra.size() - at - 4)
            break;
        if (u16(extra, at) == ZIP64_FIELD_ID) {
            // Only whole values are taken: a field of 20 bytes gives two and leaves 4 bytes
            // unread. Later fields with the same id are not looked at.
            for (std::size_t k = 0; k + 8 <= length; k += 8)
                values.push_back(u64(extra, at + 4 + k));
            break;
        }
        at += 4 + length;
    }
    return values;
}

// The 32-bit size fields of a local header without a data descriptor: each
// the value itself, or the marker with the value in the zip64 field
// (uncompressed size first).
void checkLocalSizes(const ZipArchiveFile& entry, const std::string& local, const std::string& extra)
{
    const std::vector<Poco::UInt64> values = zip64Values(extra);
    std::size_t next = 0;
    // The order of this list matters, as the uncompressed size at offset 22 takes its zip64 value
    // before the compressed size at 18. next advances only for a field that holds the marker, so
    // if only the compressed size defers, it takes the first value.
    for (const auto& field : {std::make_pair(std::size_t(22), entry.uncompressedSize),
                              std::make_pair(std::size_t(18), entry.compressedSize)}) {
        const Poco::UInt32 stated = u32(local, field.first);
        if (stated == MARK32) {
            if (next >= values.size() || values[next++] != field.second)
                entryFails(entry, "zip64 sizes");
        } else if (stated != field.second) {
            entryFails(entry, "sizes");
        }
    }
}

// The data descriptor after an entry's data: with or without its
// signature, with 32-bit or 64-bit sizes. Its length, or a failure.
Poco::UInt64 checkDataDescriptor(Reader& reader, const ZipArchiveFile& entry, Poco::UInt64 position,
                                 Poco::UInt64 limit)
{
    // The longest form has 4 + 4 + 2 * 8 = 24 bytes; near the directory fewer may be left. The
    // caller has already checked that position does not exceed limit, so the subtraction cannot
    // wrap.
    const std::size_t available = static_cast<std::size_t>(std::min<Poco::UInt64>(limit - position, 24));
    const std::string bytes = reader.at(position, available, "the data descriptor of " + entry.name);
    // The form with a signature is tried first. If the leading bytes are really a CRC that happens
    // to equal the signature, the second round still reads them as one.
    for (const std::size_t signature : {std::size_t(4), std::size_t(0)}) {
        if (signature == 4 && (available < 4 || u32(bytes, 0) != ZipArchive::HEADER_DATA_DESCRIPTOR))
            continue;
        for (const std::size_t width : {std::size_t(4), std::size_t(8)}) {
            // The possible lengths are 16 and 24 bytes with a signature, 12 and 20 without.
            const std::size_t length = signature + 4 + 2 * width;
            if (length > available || u32(bytes, signature) != entry.crc32)
                continue;
            const Poco::UInt64 compressed = width == 4 ? u32(bytes, signature + 4) : u64(bytes, signature + 4);
            const Poco::UInt64 uncompressed =
                width == 4 ? u32(bytes, signature + 4 + width) : u64(bytes, signature + 4 + width);
            // Nothing in the descriptor states its form, so a form is accepted only when the CRC
            // and both sizes match the directory.
            if (compressed == entry.compressedSize && uncompressed == entry.uncompressedSize)
                return length;
        }
    }
    entryFails(entry, "data descriptor");
}

// Half-open range: end is the first byte after the entry, so the next entry may start exactly
// there.
struct Span {
    Poco::UInt64 start;
    Poco::UInt64 end;
};

// Checks the local header (and data descriptor) of one entry against its
// directory record; returns the bytes the entry takes.
Span checkEntry(Reader& reader, const ZipArchiveFile& entry, const std::string& central, const std::string& name,
                Poco::UInt64 directoryOffset)
{
    const Poco::UInt64 offset = entry.localHeaderOffset;
    // Local headers must lie wholly before the directory, with room for at least the 30 fixed
    // bytes.
    if (offset > directoryOffset || directoryOffset - offset < LOCAL_HEADER_SIZE)
        fail("the local header of " + entry.name + " lies outside the entries' area");
    const std::string local = reader.at(offset, LOCAL_HEADER_SIZE, "the local header of " + entry.name);
    if (u32(local, 0) != ZipArchive::HEADER_LOCAL_FILE)
        fail("the local header of " + entry.name + " has no signature");
    const Poco::UInt16 flags = u16(local, 6);
    // The data-descriptor flag may stand in the local header alone.
    if ((flags & ~FLAG_DATA_DESCRIPTOR) != (u16(central, 8) & ~FLAG_DATA_DESCRIPTOR))
        entryFails(entry, "flags");
    if (u16(local, 8) != u16(central, 10))
        entryFails(entry, "compression method");
    if (u16(local, 10) != u16(central, 12) || u16(local, 12) != u16(central, 14))
        entryFails(entry, "modification time");

    // The name and extra lengths come from the local header, as its extra field may differ in
    // length from the directory's. With offset 0, an 8-byte name and no extra field, the data
    // starts at 38.
    const Poco::UInt64 headerEnd = offset + LOCAL_HEADER_SIZE + u16(local, 26) + u16(local, 28);
    if (headerEnd > directoryOffset)
        fail("the local header of " + entry.name + " runs into the directory");
    // The raw bytes of both names are compared, not entry.name.
    if (reader.at(offset + LOCAL_HEADER_SIZE, u16(local, 26), "the local name of " + entry.name) != name)
        entryFails(entry, "name");
    const std::string extra = reader.at(offset + LOCAL_HEADER_SIZE + u16(local, 26), u16(local, 28),
                                        "the local extra field of " + entry.name);
    // Subtracting from the known limit avoids the overflow that adding a huge compressed size to
    // headerEnd could cause.
    if (entry.compressedSize > directoryOffset - headerEnd)
        fail("the data of " + entry.name + " runs into the directory");
    Poco::UInt64 end = headerEnd + entry.compressedSize;

    if (flags & FLAG_DATA_DESCRIPTOR) {
        // The header's CRC and sizes were written before the data and are
        // not binding (writers leave zeros or estimates): the descriptor
        // after the data holds the values.
        end += checkDataDescriptor(reader, entry, end, directoryOffset);
    } else {
        if (u32(local, 14) != entry.crc32)
            entryFails(entry, "CRC");
        checkLocalSizes(entry, local, extra);
    }
    return {offset, end};
}

} // namespace

void ZipArchiveCheck::verify(const ZipArchive& archive)
{
    Reader reader(archive.stream, archive.archiveSize);
    const Poco::UInt64 count = archive.files.size();
    const Poco::UInt64 directoryOffset = archive.directoryOffset;

    const std::string end = reader.at(archive.endRecordPosition, END_RECORD_SIZE, "the end record");
    // The comment length at offset 20 must lead exactly to the end: a record at 978 without a
    // comment fits an archive of 1000 bytes.
    if (archive.endRecordPosition + END_RECORD_SIZE + u16(end, 20) != archive.archiveSize)
        fail("the end record's comment does not end the archive");
    if (u16(end, 8) != u16(end, 10))
        fail("the end record's entry counts differ");

    Poco::UInt64 directorySize = 0;
    Poco::UInt64 directoryEnd = 0;
    if (archive.zip64) {
        // This cannot wrap, because the parse sets zip64 only after finding a locator in the 20
        // bytes before the end record.
        const Poco::UInt64 locatorPosition = archive.endRecordPosition - LOCATOR64_SIZE;
        const std::string locator = reader.at(locatorPosition, LOCATOR64_SIZE, "the zip64 locator");
        if (u32(locator, 4) != 0 || u32(locator, 16) > 1)
            fail("the zip64 locator names another disk");
        const Poco::UInt64 position = archive.endRecord64Position;
        const std::string record = reader.at(position, END_RECORD64_SIZE, "the zip64 end record");
        const Poco::UInt64 rest = u64(record, 4);
        // The record must fill the space up to its locator: at 1000 with the locator at 1056, rest
        // must be 44. The first two tests keep the final subtraction from wrapping.
        if (position > locatorPosition || locatorPosition - position < 12 + END_RECORD64_MIN_REST
            || rest != locatorPosition - position - 12)
            fail("the zip64 end record does not end at its locator");
        if (u32(record, 16) != 0 || u32(record, 20) != 0)
            fail("the zip64 end record names another disk");
        if (u64(record, 24) != count || u64(record, 32) != count)
            fail("the zip64 end record's entry counts differ from the directory");
        directorySize = u64(record, 40);
        // In a zip64 archive the directory is followed by the zip64 record, otherwise by the
        // classic end record.
        directoryEnd = position;
        // The classic record holds each value or the marker that defers to
        // the zip64 record.
        const bool agrees = (u16(end, 4) == 0 || u16(end, 4) == MARK16) && (u16(end, 6) == 0 || u16(end, 6) == MARK16)
                            && (u16(end, 8) == MARK16 || u16(end, 8) == count)
                            && (u32(end, 12) == MARK32 || u32(end, 12) == directorySize)
                            && (u32(end, 16) == MARK32 || u32(end, 16) == directoryOffset);
        if (!agrees)
            fail("the end record differs from the zip64 end record");
    } else {
        if (u16(end, 4) != 0 || u16(end, 6) != 0)
            fail("the end record names another disk");
        if (u16(end, 8) != count)
            fail("the end record's entry count differs from the directory");
        directorySize = u32(end, 12);
        directoryEnd = archive.endRecordPosition;
    }
    // The directory must reach exactly to the record that follows it: offset 900 and size 78
    // require an end at 978.
    if (directoryOffset > directoryEnd || directoryEnd - directoryOffset != directorySize)
        fail("the directory's size and offset do not meet the end records");

    std::vector<Span> spans;
    spans.reserve(archive.files.size());
    Poco::UInt64 position = directoryOffset;
    // files must still hold the entries in directory order, as parsed, because each one is paired
    // with the raw record at the running position.
    for (const ZipArchiveFile& entry : archive.files) {
        const std::string central = reader.at(position, CENTRAL_HEADER_SIZE, "a directory record");
        const std::string name = reader.at(position + CENTRAL_HEADER_SIZE, u16(central, 28), "a directory name");
        // The name, extra field and comment, with lengths at 28, 30 and 32, follow the 46 fixed
        // bytes and lead to the next record.
        position += CENTRAL_HEADER_SIZE + u16(central, 28) + u16(central, 30) + u16(central, 32);
        if (position > directoryEnd)
            fail("the directory runs past its end");
        spans.push_back(checkEntry(reader, entry, central, name, directoryOffset));
    }
    // Bytes left over here would mean that the directory holds more than the counted entries.
    if (position != directoryEnd)
        fail("the directory's records do not fill it");

    // Entries may be stored in another order than the directory lists them. Once sorted by start,
    // comparing neighbours is enough: 0 to 50 followed by 40 to 90 fails, while 50 to 90 passes.
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
    for (std::size_t i = 1; i < spans.size(); ++i)
        if (spans[i].start < spans[i - 1].end)
            fail("two entries overlap");
}

} // namespace Zida
