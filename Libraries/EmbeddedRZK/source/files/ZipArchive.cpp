/*
 * Locates the end record of a zip archive, loads its directory into files and an index by folded
 * name, and serves lookups, contents and CRC checks from these. The constructor runs the whole
 * parse, so a damaged directory throws before an object exists. Reading contents and verifying
 * move the position of the one shared stream, so such calls must not run at the same time.
 * cancelVerify only sets an atomic flag, which a running verify polls between blocks.
 */
#include "files/ZipArchive.h"

#include "files/LittleEndian.h"
#include "files/StrictWindows1252Encoding.h"
#include "files/ZipArchiveFileInputStream.h"
#include "files/ZipEntryName.h"

#include <Poco/Checksum.h>
#include <Poco/Exception.h>
#include <Poco/Format.h>
#include <Poco/TextConverter.h>
#include <Poco/UTF8Encoding.h>
#include <Poco/UTF8String.h>

#include <algorithm>
#include <istream>

namespace Zida {

namespace {

const std::size_t END_RECORD_SIZE = 22;
const std::size_t END_RECORD_CANDIDATES = 1000;
const std::size_t LOCATOR64_SIZE = 20;
const std::size_t END_RECORD64_SIZE = 56;
const std::size_t CENTRAL_HEADER_SIZE = 46;
const std::size_t VERIFY_BLOCK_SIZE = 131072;

Poco::UInt64 readAt(std::istream& stream, Poco::UInt64 position, char* buffer, std::size_t length)
{
    // An earlier short read leaves the stream in a failed state in which seek and read would do
    // nothing. The result is the number of bytes really read, which callers compare with the
    // length they asked for.
    stream.clear();
    stream.seekg(static_cast<std::streamoff>(position));
    stream.read(buffer, static_cast<std::streamsize>(length));
    return static_cast<Poco::UInt64>(stream.gcount());
}

std::string foldedName(const std::string& name)
{
    return Poco::UTF8::toLower(name);
}

} // namespace

ZipArchive::ZipArchive(std::istream& stream)
    : stream(stream)
    , zip64(false)
    , verifyCancelled(false)
{
    parse();
}

void ZipArchive::parse()
{
    stream.clear();
    stream.seekg(0, std::ios::end);
    const std::streamoff end = stream.tellg();
    // This also catches the -1 that tellg returns for a stream that cannot report its position.
    if (end < static_cast<std::streamoff>(END_RECORD_SIZE))
        throw Poco::Exception("Invalid Zip Archive");
    const Poco::UInt64 size = static_cast<Poco::UInt64>(end);
    archiveSize = size;

    // The end record sits 22 bytes before the end, or earlier by the length
    // of an archive comment; one read covers every candidate.
    const std::size_t tailLength = static_cast<std::size_t>(
        std::min<Poco::UInt64>(size, END_RECORD_SIZE + END_RECORD_CANDIDATES - 1));
    // The tail is at most 22 + 1000 - 1 = 1021 bytes long, which allows for an archive comment of
    // up to 999 bytes.
    const Poco::UInt64 tailStart = size - tailLength;
    std::string tail(tailLength, '\0');
    if (readAt(stream, tailStart, &tail[0], tailLength) != tailLength)
        throw Poco::Exception("Invalid Zip Archive");

    std::size_t record = std::string::npos;
    // The search runs backwards from the shortest possible comment, so the signature nearest the
    // end wins.
    for (std::size_t candidate = 0; candidate < END_RECORD_CANDIDATES; ++candidate) {
        const std::size_t at = tailLength - END_RECORD_SIZE - candidate;
        if (LittleEndian::get32(tail.data() + at) == HEADER_CENTRAL) {
            record = at;
            break;
        }
        // The offset is unsigned, so the search must stop at 0 before the next candidate would
        // wrap around.
        if (at == 0)
            break;
    }
    if (record == std::string::npos)
        throw Poco::Exception("Invalid Zip Archive");

    const Poco::UInt64 recordPosition = tailStart + record;
    Poco::UInt64 count = LittleEndian::get16(tail.data() + record + 8);
    endRecordPosition = recordPosition;
    directoryOffset = LittleEndian::get32(tail.data() + record + 16);

    // A missing or unusable zip64 record leaves the classic values in force and zip64 false. The
    // size test keeps the subtraction below from wrapping.
    if (recordPosition >= LOCATOR64_SIZE) {
        char locator[LOCATOR64_SIZE];
        if (readAt(stream, recordPosition - LOCATOR64_SIZE, locator, sizeof locator) == sizeof locator
            && LittleEndian::get32(locator) == HEADER_CENTRAL_LOCATOR64) {
            const Poco::UInt64 recordOffset64 = LittleEndian::get64(locator + 8);
            char record64[END_RECORD64_SIZE];
            // The offset is compared first and then subtracted, because adding 56 to a huge 64-bit
            // offset could overflow.
            if (recordOffset64 <= size && size - recordOffset64 >= END_RECORD64_SIZE
                && readAt(stream, recordOffset64, record64, sizeof record64) == sizeof record64
                && LittleEndian::get32(record64) == HEADER_CENTRAL_FOOTER64) {
                count = LittleEndian::get64(record64 + 24);
                directoryOffset = LittleEndian::get64(record64 + 48);
                endRecord64Position = recordOffset64;
                zip64 = true;
            }
        }
    }

    // Every entry takes at least 46 bytes between the directory's start and
    // the end record: a larger count or an offset outside the archive is
    // damage, not a reason to allocate.
    if (directoryOffset > recordPosition || count > (recordPosition - directoryOffset) / CENTRAL_HEADER_SIZE)
        throw Poco::Exception("Invalid Zip Archive");

    static const StrictWindows1252Encoding windows1252;
    static const Poco::UTF8Encoding utf8;
    Poco::TextConverter nameConverter(windows1252, utf8, '?');

    stream.clear();
    // The entries are parsed one after another from this position, so nothing in the loop may move
    // the stream in between.
    stream.seekg(static_cast<std::streamoff>(directoryOffset));
    // Grow with the entries really read: each one has its bytes in the file.
    const std::size_t expected = static_cast<std::size_t>(std::min<Poco::UInt64>(count, 65536));
    files.reserve(expected);
    index.reserve(expected);
    for (Poco::UInt64 i = 0; i < count; ++i) {
        files.emplace_back();
        files.back().parse(stream, nameConverter);
        // emplace keeps an existing key, so the first of several equal names wins. Indexes, unlike
        // pointers, stay valid when files reallocates.
        index.emplace(foldedName(files.back().name), files.size() - 1);
    }
}

const ZipArchiveFile* ZipArchive::findFile(const std::string& name) const
{
    const auto found = index.find(foldedName(ZipEntryName::fromRequest(name)));
    // The pointer leads into files and is valid only as long as that vector is not changed.
    return found == index.end() ? nullptr : &files[found->second];
}

std::string ZipArchive::getFileAsString(const std::string& name) const
{
    const ZipArchiveFile* file = findFile(name);
    // An existing entry without content also gives an empty string; findFile tells the two cases
    // apart.
    return file ? file->getContentAsString(stream) : std::string();
}

void ZipArchive::verify() const
{
    // A cancel requested before this point is dropped; only one that arrives during the run takes
    // effect.
    verifyCancelled = false;
    std::string block(VERIFY_BLOCK_SIZE, '\0');
    for (const ZipArchiveFile& file : files) {
        if (file.encryptionMethod != ZipArchiveFile::ENCRYPTION_NONE)
            continue;
        ZipArchiveFileInputStream in(stream, file);
        Poco::Checksum crc(Poco::Checksum::TYPE_CRC32);
        Poco::UInt64 remaining = file.uncompressedSize;
        bool complete = true;
        while (remaining > 0) {
            if (verifyCancelled)
                return;
            // An entry of 300000 bytes is read as 131072, 131072 and 37856 bytes. One of size 0
            // skips the loop, and its stored CRC must be 0.
            const std::size_t want = static_cast<std::size_t>(std::min<Poco::UInt64>(remaining, VERIFY_BLOCK_SIZE));
            in.read(&block[0], static_cast<std::streamsize>(want));
            const std::size_t got = static_cast<std::size_t>(in.gcount());
            crc.update(block.data(), static_cast<unsigned int>(got));
            remaining -= got;
            // A truncated or damaged entry delivers nothing more: its data
            // cannot match, and waiting for more would never end.
            if (got < want) {
                complete = false;
                break;
            }
        }
        // A cancelled run ends without a verdict, even if its last block came up short. It returns
        // just as a completed one does, but verifyCancelled stays true.
        if (verifyCancelled)
            return;
        if (!complete || crc.checksum() != file.crc32)
            throw Poco::Exception(Poco::format("CRC Error in %s", file.name));
    }
}

void ZipArchive::cancelVerify() const
{
    verifyCancelled = true;
}

} // namespace Zida
