/*
 * Converts a download's resume state to and from bytes: a padded header, the chunk table, then the
 * address and content id. read checks the header's sizes against the file size before it builds
 * the chunks from them and fills in the stored slots and CRCs. Afterwards applyJournal can replace
 * that chunk state with a separately kept table, which passes through the same entry reader and
 * slot check. The table holds just slot and CRC; each chunk's size and offset are recomputed from
 * totalSize and chunkSize, so those two must match the table.
 */
#include "files/DownloadResumeInfo.h"

#include <Poco/BinaryReader.h>
#include <Poco/BinaryWriter.h>
#include <Poco/Exception.h>

#include <zlib.h>

#include <istream>
#include <set>
#include <sstream>

namespace Zida {

namespace {

// End of the header's fields as encode writes them: four 4-byte numbers, 8 bytes for totalSize,
// two 2-byte lengths and 8 bytes for maxDataFileSize make 36.
constexpr Poco::UInt64 RESERVED_OFFSET = 36;
constexpr std::size_t JOURNAL_CHECKSUM_SIZE = 4;

[[noreturn]] void invalid()
{
    throw Poco::Exception("Invalid resume information");
}

void readEntries(Poco::BinaryReader& reader, std::vector<DownloadChunk>& chunks, bool withChecksums)
{
    for (DownloadChunk& chunk : chunks) {
        Poco::Int32 slot = -1;
        Poco::UInt32 crc = 0;
        reader >> slot;
        if (withChecksums)
            reader >> crc;
        if (!reader.good())
            invalid();
        chunk.filled = 0;
        chunk.crc = crc;
        // Any negative value means "not stored"; keeping it would later be
        // taken for a storage slot.
        chunk.slot = slot >= 0 ? slot : -1;
        chunk.loaded = slot >= 0 ? 1 : 0;
        if (chunk.loaded)
            chunk.filled = chunk.size;
    }
}

Poco::UInt32 tableChecksum(const std::string& table)
{
    return static_cast<Poco::UInt32>(
        crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(table.data()), static_cast<uInt>(table.size())));
}

} // namespace

Poco::UInt64 DownloadResumeInfo::tableEntrySize() const
{
    return hasChecksums ? 8 : 4;
}

Poco::UInt64 DownloadResumeInfo::size() const
{
    return HEADER_SIZE + chunks.size() * tableEntrySize() + uri.size() + contentId.size();
}

std::string DownloadResumeInfo::encode() const
{
    std::ostringstream out;
    Poco::BinaryWriter writer(out, Poco::BinaryWriter::LITTLE_ENDIAN_BYTE_ORDER);
    writer << MAGIC << VERSION << static_cast<Poco::UInt32>(chunks.size()) << chunkSize << totalSize
           << static_cast<Poco::UInt16>(uri.size()) << static_cast<Poco::UInt16>(contentId.size())
           << maxDataFileSize;
    writer.flush();
    std::string bytes = out.str();
    // Pads the 36 bytes of fields with zeros to 128, so that the table starts at TABLE_OFFSET.
    bytes.resize(HEADER_SIZE, '\0');
    bytes += encodeChunkTable(chunks, true);
    bytes += uri;
    bytes += contentId;
    return bytes;
}

std::string DownloadResumeInfo::encodeChunkTable(const std::vector<DownloadChunk>& chunks, bool withChecksums)
{
    std::ostringstream out;
    Poco::BinaryWriter writer(out, Poco::BinaryWriter::LITTLE_ENDIAN_BYTE_ORDER);
    for (const DownloadChunk& chunk : chunks) {
        // A partly filled chunk is written as -1 and 0 even if it has a slot, so readEntries
        // brings it back as empty.
        const bool complete = chunk.loaded == 1;
        writer << (complete ? chunk.slot : Poco::Int32(-1));
        if (withChecksums)
            writer << (complete ? chunk.crc : Poco::UInt32(0));
    }
    writer.flush();
    return out.str();
}

DownloadResumeInfo DownloadResumeInfo::read(std::istream& in, Poco::UInt64 fileSize)
{
    if (fileSize < HEADER_SIZE)
        throw Poco::Exception("Missing resume information");
    Poco::BinaryReader reader(in, Poco::BinaryReader::LITTLE_ENDIAN_BYTE_ORDER);
    Poco::UInt32 magic = 0;
    Poco::UInt32 storedChunkCount = 0;
    Poco::UInt16 uriLength = 0;
    Poco::UInt16 idLength = 0;
    DownloadResumeInfo info;
    reader >> magic >> info.version >> storedChunkCount >> info.chunkSize >> info.totalSize >> uriLength
           >> idLength >> info.maxDataFileSize;
    if (!reader.good())
        throw Poco::Exception("Missing resume information");
    if (magic != MAGIC)
        invalid();
    if (info.version > VERSION)
        throw Poco::Exception("Invalid resume info version");
    if (info.chunkSize <= 0 || info.chunkSize > MAX_CHUNK_SIZE)
        invalid();
    // A split data file must end on a chunk boundary, or a chunk's bytes
    // would run from one file into the next.
    if (info.maxDataFileSize < 0
        || (info.maxDataFileSize > 0 && info.maxDataFileSize % info.chunkSize != 0))
        invalid();

    // Older versions have 4-byte entries without a CRC, so this must be set before tableEntrySize
    // is used below.
    info.hasChecksums = info.version == VERSION;
    // The table must lie inside the file before it is allocated.
    const Poco::UInt64 count = chunkCount(info.totalSize, info.chunkSize);
    // Dividing the space instead of multiplying count keeps a huge totalSize from overflowing:
    // with 8-byte entries a 1128-byte file has room for (1128 - 128) / 8 = 125.
    if (count > (fileSize - HEADER_SIZE) / info.tableEntrySize())
        invalid();
    // For older versions the stored count is ignored and the computed one is used.
    if (info.version == VERSION && storedChunkCount != count)
        invalid();
    // The texts must fit behind the table too; the sum cannot overflow, as the table is known to
    // fit and both lengths are 16-bit.
    if (HEADER_SIZE + count * info.tableEntrySize() + uriLength + idLength > fileSize)
        invalid();

    std::string reserved;
    // Skips the remaining 92 header bytes, so that the reader stands at the table.
    reader.readRaw(static_cast<std::streamsize>(HEADER_SIZE - RESERVED_OFFSET), reserved);
    info.chunks = buildChunkTable(info.totalSize, info.chunkSize);
    readEntries(reader, info.chunks, info.hasChecksums);
    info.checkSlots();
    reader.readRaw(uriLength, info.uri);
    reader.readRaw(idLength, info.contentId);
    if (!reader.good())
        invalid();
    return info;
}

void DownloadResumeInfo::applyChunkTable(const std::string& table)
{
    if (table.size() != chunks.size() * tableEntrySize())
        invalid();
    std::istringstream in(table);
    Poco::BinaryReader reader(in, Poco::BinaryReader::LITTLE_ENDIAN_BYTE_ORDER);
    readEntries(reader, chunks, hasChecksums);
    checkSlots();
}

std::string DownloadResumeInfo::encodeJournal(const std::string& table)
{
    std::ostringstream out;
    Poco::BinaryWriter writer(out, Poco::BinaryWriter::LITTLE_ENDIAN_BYTE_ORDER);
    writer.writeRaw(table);
    writer << tableChecksum(table);
    writer.flush();
    return out.str();
}

bool DownloadResumeInfo::applyJournal(const std::string& journal)
{
    const std::size_t tableSize = chunks.size() * tableEntrySize();
    // Length alone tells the two forms apart: 10 chunks with checksums make a bare table of 80
    // bytes, or 84 with the trailing CRC.
    if (journal.size() == tableSize) {
        applyChunkTable(journal);
        return true;
    }
    if (journal.size() != tableSize + JOURNAL_CHECKSUM_SIZE)
        return false;
    const std::string table = journal.substr(0, tableSize);
    std::istringstream in(journal.substr(tableSize));
    Poco::BinaryReader reader(in, Poco::BinaryReader::LITTLE_ENDIAN_BYTE_ORDER);
    Poco::UInt32 stored = 0;
    reader >> stored;
    // Checked before the table is applied, so a false return leaves the chunks as they were.
    if (stored != tableChecksum(table))
        return false;
    applyChunkTable(table);
    return true;
}

void DownloadResumeInfo::checkSlots() const
{
    // A slot belongs to at most one chunk; two chunks claiming one slot
    // would both be read from the same bytes.
    std::set<Poco::Int32> used;
    for (const DownloadChunk& chunk : chunks) {
        // insert reports false for a slot already present; chunks that are not loaded share the
        // slot -1 and are left out.
        if (chunk.loaded && !used.insert(chunk.slot).second)
            invalid();
    }
}

} // namespace Zida
