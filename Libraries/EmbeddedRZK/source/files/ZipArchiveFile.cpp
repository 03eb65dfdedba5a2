/*
 * Converts one zip entry between its record in memory and the bytes of an archive, in both
 * directions. Reading starts with parse, which fills the fields from a central directory record;
 * prepareStream then finds the data through the local header, and getContentAsString collects it
 * through a ZipArchiveFileInputStream. Writing builds a local header, data descriptor or directory
 * record in a string and hands it to the output in one write. The zip64 layout follows from the
 * sizes and the offset, or for a local header from the caller's flag, so the sizes must be final
 * before a descriptor or directory record is written.
 */
#include "files/ZipArchiveFile.h"

#include "files/LittleEndian.h"
#include "files/StrictWindows1252Encoding.h"
#include "files/ZipArchive.h"
#include "files/ZipArchiveFileInputStream.h"
#include "files/ZipEntryName.h"

#include <Poco/Exception.h>
#include <Poco/TextConverter.h>
#include <Poco/UTF8Encoding.h>

#include <algorithm>
#include <istream>
#include <ostream>

namespace Zida {

namespace {

const std::size_t CENTRAL_HEADER_SIZE = 46;
const std::size_t LOCAL_HEADER_SIZE = 30;
const Poco::UInt16 ZIP64_FIELD_ID = 0x0001;
const Poco::UInt32 FIELD_32_LIMIT = 0xFFFFFFFF;
const Poco::UInt16 FLAG_ENCRYPTED = 1 << 0;
const Poco::UInt16 FLAG_DATA_DESCRIPTOR = 1 << 3;
const Poco::UInt16 FLAG_UTF8 = 1 << 11;
const Poco::UInt16 METHOD_STORED = 0;
const Poco::UInt16 METHOD_DEFLATED = 8;
const Poco::UInt16 VERSION_DEFAULT = 10;
// High byte 3 names Unix as the maker, low byte 10 is the same version as VERSION_DEFAULT. parse
// takes a mode from the attributes only when it sees that high byte.
const Poco::UInt16 VERSION_UNIX = 0x030A;
const Poco::UInt16 VERSION_ZIP64 = 45;
const Poco::UInt16 HOST_UNIX = 3;
// The upper 16 bits are the Unix mode, here octal 040755, and the low 0x10 is the DOS directory
// bit.
const Poco::UInt32 ATTRIBUTES_FOLDER = 0x41ED0010;
const Poco::UInt32 ATTRIBUTES_EXECUTABLE = 0x81ED0000;
const Poco::UInt32 ATTRIBUTES_ARCHIVE = 0x00000020;

// Unpacks the two 16-bit DOS fields. Time 0x6DAF gives 13:45:30, since the low five bits count
// two-second steps (15 * 2), and date 0x586F gives 2024-03-15 (44 years after 1980).
Poco::DateTime fromDosDateTime(Poco::UInt16 time, Poco::UInt16 date)
{
    const int second = (time & 0x1F) * 2;
    const int minute = (time >> 5) & 0x3F;
    const int hour = time >> 11;
    const int day = date & 0x1F;
    const int month = (date >> 5) & 0x0F;
    const int year = 1980 + (date >> 9);
    // The bit fields can hold impossible values such as month 0 or second 62; these become
    // 1970-01-01 instead of failing the whole entry.
    if (!Poco::DateTime::isValid(year, month, day, hour, minute, second))
        return Poco::DateTime(1970, 1, 1);
    return Poco::DateTime(year, month, day, hour, minute, second);
}

// Gives the 32-bit header field for a value, or the 0xFFFFFFFF marker when the real value stands
// in the zip64 field. Without the marker a value of 4 GiB or more would lose its high bits.
Poco::UInt32 field32(Poco::UInt64 value, bool inZip64Field)
{
    return inZip64Field ? FIELD_32_LIMIT : static_cast<Poco::UInt32>(value);
}

// Clears error flags left by an earlier read, which would make the seek fail, and leaves the
// stream at its end, so the caller must seek again. A failed tellg (-1) counts as size 0.
Poco::UInt64 streamSize(std::istream& archive)
{
    archive.clear();
    archive.seekg(0, std::ios::end);
    const std::streamoff size = archive.tellg();
    return size > 0 ? static_cast<Poco::UInt64>(size) : 0;
}

void writeRecord(std::ostream& out, const std::string& record)
{
    out.write(record.data(), static_cast<std::streamsize>(record.size()));
}

} // namespace

ZipArchiveFile::ZipArchiveFile()
    : uncompressedSize(0)
    , compressedSize(0)
    , localHeaderOffset(0)
    , encryptionMethod(ENCRYPTION_NONE)
    , compressionMethod(COMPRESSION_STORED)
    , compressionLevel(0)
    , crc32(0)
    , utf8Name(false)
    , executable(false)
    , directory(false)
    , unixMode(0)
{
}

// Reads the fixed 46 bytes, then name and extra field in one block, and skips the comment. Expects
// a newly constructed record: encryptionMethod is set when the flag is present but not reset when
// it is absent.
void ZipArchiveFile::parse(std::istream& archive, Poco::TextConverter& nameConverter)
{
    char header[CENTRAL_HEADER_SIZE];
    archive.read(header, sizeof header);
    if (archive.gcount() != static_cast<std::streamsize>(sizeof header)
        || LittleEndian::get32(header) != ZipArchive::HEADER_FILE)
        throw Poco::Exception("Invalid file header");

    const Poco::UInt16 madeBy = LittleEndian::get16(header + 4);
    const Poco::UInt16 flags = LittleEndian::get16(header + 8);
    const Poco::UInt16 method = LittleEndian::get16(header + 10);
    crc32 = LittleEndian::get32(header + 16);
    // Both sizes and the offset may be just the 0xFFFFFFFF marker here; the zip64 step at the end
    // puts the real values in their place.
    compressedSize = LittleEndian::get32(header + 20);
    uncompressedSize = LittleEndian::get32(header + 24);
    const Poco::UInt16 nameLength = LittleEndian::get16(header + 28);
    const Poco::UInt16 extraLength = LittleEndian::get16(header + 30);
    const Poco::UInt16 commentLength = LittleEndian::get16(header + 32);
    localHeaderOffset = LittleEndian::get32(header + 42);
    unixMode = (madeBy >> 8) == HOST_UNIX ? LittleEndian::get32(header + 38) >> 16 : 0;
    lastModified = fromDosDateTime(LittleEndian::get16(header + 12), LittleEndian::get16(header + 14));

    // Name and extra field are at most 64 KiB each; a short read means the
    // directory runs past the end of the archive.
    std::string variable(std::size_t(nameLength) + extraLength, '\0');
    archive.read(&variable[0], static_cast<std::streamsize>(variable.size()));
    if (archive.gcount() != static_cast<std::streamsize>(variable.size()))
        throw Poco::Exception("Invalid file header");

    if (flags & FLAG_ENCRYPTED)
        encryptionMethod = ENCRYPTION_FLAGGED;
    utf8Name = (flags & FLAG_UTF8) != 0;
    std::string rawName = variable.substr(0, nameLength);
    if (!utf8Name) {
        std::string converted;
        nameConverter.convert(rawName, converted);
        rawName.swap(converted);
    }
    name = ZipEntryName::fromArchive(rawName);

    if (method == METHOD_STORED)
        compressionMethod = COMPRESSION_STORED;
    else if (method == METHOD_DEFLATED)
        compressionMethod = COMPRESSION_DEFLATED;
    else
        compressionMethod = COMPRESSION_UNSUPPORTED;

    const char* extra = variable.data() + nameLength;
    if (extraLength > 4 && LittleEndian::get16(extra) == ZIP64_FIELD_ID) {
        // Bounded by the field's own length, by the bytes actually read and by the three values
        // used. An extra field of 12 bytes that declares 16 still yields 8.
        const std::size_t available = std::min<std::size_t>({LittleEndian::get16(extra + 2), extraLength - 4u, 24u});
        const char* value = extra + 4;
        const char* const end = value + available;
        // The zip64 field holds values only for those 32-bit fields that carry the marker, in this
        // fixed order. If just the offset is marked, the first 8 bytes are the offset, so an
        // unmarked field must not consume any.
        for (Poco::UInt64* field : {&uncompressedSize, &compressedSize, &localHeaderOffset}) {
            if (*field != FIELD_32_LIMIT)
                continue;
            if (end - value < 8)
                break;
            *field = LittleEndian::get64(value);
            value += 8;
        }
    }

    // Relative to the end of the extra field, so the stream stands at the next directory record.
    archive.seekg(commentLength, std::ios::cur);
}

void ZipArchiveFile::prepareStream(std::istream& archive, bool allowCompressed) const
{
    const Poco::UInt64 size = streamSize(archive);
    // The first test keeps the unsigned subtraction from wrapping. In an archive of 100 bytes an
    // offset of 80 fails, as 20 bytes cannot hold the 30-byte header.
    if (localHeaderOffset > size || size - localHeaderOffset < LOCAL_HEADER_SIZE)
        throw Poco::Exception("Invalid local file header");

    archive.seekg(static_cast<std::streamoff>(localHeaderOffset));
    char header[LOCAL_HEADER_SIZE];
    archive.read(header, sizeof header);
    if (archive.gcount() != static_cast<std::streamsize>(sizeof header)
        || LittleEndian::get32(header) != ZipArchive::HEADER_LOCAL_FILE)
        throw Poco::Exception("Invalid local file header");

    // The lengths come from the local header because its extra field may differ from the one in
    // the directory. Offset 1000 with a name of 9 and an extra field of 20 bytes puts the data at
    // 1059.
    const Poco::UInt64 skip = Poco::UInt64(LittleEndian::get16(header + 26)) + LittleEndian::get16(header + 28);
    const Poco::UInt64 dataStart = localHeaderOffset + LOCAL_HEADER_SIZE + skip;
    archive.seekg(static_cast<std::streamoff>(skip), std::ios::cur);

    if (compressionMethod == COMPRESSION_UNSUPPORTED
        || (!allowCompressed && compressionMethod != COMPRESSION_STORED))
        throw Poco::Exception("Unsupported compression method");

    // Sizes come from the file: an entry must not reach past the archive.
    const Poco::UInt64 dataLength = compressionMethod == COMPRESSION_STORED ? uncompressedSize : compressedSize;
    // The length tested is the one ZipArchiveFileInputStream uses for its window: the uncompressed
    // size for stored data, the compressed size for deflated data. Again the comparison comes
    // before the subtraction so that it cannot wrap.
    if (dataStart > size || size - dataStart < dataLength)
        throw Poco::Exception("Content could not be retrieved");
}

std::string ZipArchiveFile::getContentAsString(std::istream& archive) const
{
    // Construction runs prepareStream and refuses encrypted entries, so even an empty entry has
    // its header checked.
    ZipArchiveFileInputStream in(archive, *this);
    // A string holds at most a 32-bit count of bytes here.
    if (uncompressedSize >= (Poco::UInt64(1) << 32))
        throw Poco::Exception("Content could not be retrieved");

    // The size is only a claim of the archive: grow with the bytes that
    // really arrive instead of allocating the claim up front.
    const std::size_t wanted = static_cast<std::size_t>(uncompressedSize);
    const std::size_t block = 1 << 20;
    std::string content;
    // An entry of 2.5 MiB takes steps of 1, 1 and 0.5 MiB. A size of 0 skips the loop and gives an
    // empty string.
    while (content.size() < wanted) {
        const std::size_t have = content.size();
        const std::size_t step = std::min(block, wanted - have);
        content.resize(have + step);
        in.read(&content[have], static_cast<std::streamsize>(step));
        const std::size_t got = static_cast<std::size_t>(in.gcount());
        // Cuts off the part of the block that was not filled, so the size compared after the loop
        // counts real bytes.
        content.resize(have + got);
        if (got < step)
            break;
    }
    if (content.size() != wanted)
        throw Poco::Exception("Content could not be retrieved");
    return content;
}

// One large size moves both into the zip64 field: 5 GiB of content deflated to 100 bytes still
// answers true. The writers then mark both 32-bit fields, which is what parse needs to read both
// values back.
bool ZipArchiveFile::sizesNeedZip64() const
{
    return uncompressedSize >= FIELD_32_LIMIT || compressedSize >= FIELD_32_LIMIT;
}

bool ZipArchiveFile::offsetNeedsZip64() const
{
    return localHeaderOffset >= FIELD_32_LIMIT;
}

// The result can differ in length from name: an accented letter of two UTF-8 bytes takes one in
// windows-1252. Header length fields must therefore use the size of this string.
std::string ZipArchiveFile::storedName() const
{
    if (utf8Name)
        return name;
    static const Poco::UTF8Encoding utf8;
    static const StrictWindows1252Encoding windows1252;
    Poco::TextConverter converter(utf8, windows1252, '?');
    std::string stored;
    converter.convert(name, stored);
    return stored;
}

// The reverse of fromDosDateTime, time before date. Odd seconds round down (31 is stored as 15 and
// read back as 30), and years before 1980 are raised to 1980 because the field cannot hold a
// negative count.
void ZipArchiveFile::appendDosDateTime(std::string& record) const
{
    const int years = std::max(0, lastModified.year() - 1980);
    LittleEndian::append16(record, static_cast<Poco::UInt16>(
        (lastModified.hour() << 11) | (lastModified.minute() << 5) | (lastModified.second() / 2)));
    LittleEndian::append16(record, static_cast<Poco::UInt16>(
        (years << 9) | (lastModified.month() << 5) | lastModified.day()));
}

// Four bytes of id and length plus 8 for each value: 20 for the sizes, 12 for the offset alone, 28
// for both, 0 when nothing is needed. A local header has no offset field, so the offset never
// counts there.
Poco::UInt16 ZipArchiveFile::getExtraFieldLength(bool localHeader) const
{
    int values = sizesNeedZip64() ? 2 : 0;
    if (!localHeader && offsetNeedsZip64())
        ++values;
    return static_cast<Poco::UInt16>(values ? 4 + 8 * values : 0);
}

// The order, uncompressed size, compressed size, offset, must match the loop in parse. The length
// written leaves out the four bytes of id and length, so 28 is recorded as 24.
void ZipArchiveFile::appendExtraField(std::string& record, bool localHeader) const
{
    const Poco::UInt16 length = getExtraFieldLength(localHeader);
    if (length == 0)
        return;
    LittleEndian::append16(record, ZIP64_FIELD_ID);
    LittleEndian::append16(record, static_cast<Poco::UInt16>(length - 4));
    if (sizesNeedZip64()) {
        LittleEndian::append64(record, uncompressedSize);
        LittleEndian::append64(record, compressedSize);
    }
    if (!localHeader && offsetNeedsZip64())
        LittleEndian::append64(record, localHeaderOffset);
}

void ZipArchiveFile::writeExtraField(std::ostream& out, bool localHeader) const
{
    std::string record;
    appendExtraField(record, localHeader);
    writeRecord(out, record);
}

void ZipArchiveFile::writeLocalFileHeader(std::ostream& out, bool dataDescriptor) const
{
    writeLocalFileHeader(out, dataDescriptor, sizesNeedZip64());
}

// With zip64Field set, both 32-bit sizes become markers even when they are small, so the header's
// length depends on the flag and the name alone. Without it just the low 32 bits are written, so
// the caller must pass sizes that fit.
void ZipArchiveFile::writeLocalFileHeader(std::ostream& out, bool dataDescriptor, bool zip64Field) const
{
    const std::string stored = storedName();
    std::string record;
    LittleEndian::append32(record, ZipArchive::HEADER_LOCAL_FILE);
    LittleEndian::append16(record, zip64Field ? VERSION_ZIP64 : VERSION_DEFAULT);
    LittleEndian::append16(record, static_cast<Poco::UInt16>(
        (dataDescriptor ? FLAG_DATA_DESCRIPTOR : 0) | (utf8Name ? FLAG_UTF8 : 0)));
    LittleEndian::append16(record, compressionMethod == COMPRESSION_DEFLATED ? METHOD_DEFLATED : METHOD_STORED);
    appendDosDateTime(record);
    LittleEndian::append32(record, crc32);
    LittleEndian::append32(record, field32(compressedSize, zip64Field));
    LittleEndian::append32(record, field32(uncompressedSize, zip64Field));
    LittleEndian::append16(record, static_cast<Poco::UInt16>(stored.size()));
    // 4 bytes of id and length plus two 8-byte sizes.
    LittleEndian::append16(record, zip64Field ? 20 : 0);
    record += stored;
    if (zip64Field) {
        LittleEndian::append16(record, ZIP64_FIELD_ID);
        LittleEndian::append16(record, 16);
        LittleEndian::append64(record, uncompressedSize);
        LittleEndian::append64(record, compressedSize);
    }
    writeRecord(out, record);
}

// Here the compressed size comes first, the opposite of the zip64 extra field. Sizes are 8 bytes
// wide once either needs zip64, which makes the descriptor 24 bytes long instead of 16.
void ZipArchiveFile::writeDataDescriptor(std::ostream& out) const
{
    std::string record;
    LittleEndian::append32(record, ZipArchive::HEADER_DATA_DESCRIPTOR);
    LittleEndian::append32(record, crc32);
    if (sizesNeedZip64()) {
        LittleEndian::append64(record, compressedSize);
        LittleEndian::append64(record, uncompressedSize);
    } else {
        LittleEndian::append32(record, static_cast<Poco::UInt32>(compressedSize));
        LittleEndian::append32(record, static_cast<Poco::UInt32>(uncompressedSize));
    }
    writeRecord(out, record);
}

// Needs the final CRC, sizes and offset, since parse takes them from this record.
void ZipArchiveFile::writeDirectoryEntry(std::ostream& out) const
{
    const std::string stored = storedName();
    const Poco::UInt16 extraLength = getExtraFieldLength(false);
    const Poco::UInt16 version = extraLength ? VERSION_ZIP64 : (directory || executable ? VERSION_UNIX : VERSION_DEFAULT);
    const bool sizesInZip64 = sizesNeedZip64();

    std::string record;
    LittleEndian::append32(record, ZipArchive::HEADER_FILE);
    LittleEndian::append16(record, version);
    LittleEndian::append16(record, version);
    LittleEndian::append16(record, utf8Name ? FLAG_UTF8 : 0);
    LittleEndian::append16(record, compressionMethod == COMPRESSION_DEFLATED ? METHOD_DEFLATED : METHOD_STORED);
    appendDosDateTime(record);
    LittleEndian::append32(record, crc32);
    LittleEndian::append32(record, field32(compressedSize, sizesInZip64));
    LittleEndian::append32(record, field32(uncompressedSize, sizesInZip64));
    LittleEndian::append16(record, static_cast<Poco::UInt16>(stored.size()));
    LittleEndian::append16(record, extraLength);
    LittleEndian::append16(record, 0); // comment length
    LittleEndian::append16(record, 0); // disk number
    LittleEndian::append16(record, 0); // internal attributes
    LittleEndian::append32(record, directory ? ATTRIBUTES_FOLDER : (executable ? ATTRIBUTES_EXECUTABLE : ATTRIBUTES_ARCHIVE));
    // Decided apart from the sizes: a small entry that starts beyond 4 GiB has a marker here, its
    // real sizes above, and a 12-byte extra field.
    LittleEndian::append32(record, field32(localHeaderOffset, offsetNeedsZip64()));
    record += stored;
    appendExtraField(record, false);
    writeRecord(out, record);
}

} // namespace Zida
