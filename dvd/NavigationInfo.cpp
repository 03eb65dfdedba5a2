/*
 * Keeps a compact navigation file in memory and rebuilds full packs from it. The file starts with
 * a table of section offsets; a section is a record count followed by that many record offsets,
 * and a record is a sector number, a length and chunks of data. Lookups go from SectionOffset
 * through SectionCount and RecordOffset to RebuildPack, each step checking its offsets against the
 * file length before the next one reads there. A successful load must come first, as lookups
 * without data return -1.
 */
#include "dvd/NavigationInfo.h"

#include "dvd/ByteOrder.h"
#include "dvd/VirtualFileSystem.h"

#include <cstdio>
#include <cstring>
#include <new>

using DVDBytes::LE16;
using DVDBytes::LE32;

namespace {
const int kPesHeaderOffset = 38;
const int kChunkStart = 44;
// A 4-byte sector number and a 2-byte record length.
const int kRecordHeader = 6;
// The whole file is held in memory; a navigation file is far smaller.
const long long kMaxFileLength = 256LL * 1024 * 1024;
} // namespace

NavigationInfo::NavigationInfo()
    : m_pesStartCode(0xBF010000u), m_pesLength(0xD403), m_fileLength(0), m_fileData(nullptr), m_index(nullptr)
{
}

NavigationInfo::~NavigationInfo() { delete[] m_fileData; }

bool NavigationInfo::Adopt(unsigned char* data, long long length)
{
    // Takes ownership of the buffer. The loaders call this just after a complete read, so a failed
    // load keeps the previous data. Their size limit makes the cast to int lossless.
    delete[] m_fileData;
    m_fileData = data;
    m_index = data;
    m_fileLength = (int)length;
    return true;
}

bool NavigationInfo::LoadNavigationInfo(CVirtualFileSystem* file)
{
    if (!file)
        return false;
    long long length = file->FileLength();
    if (length < 0 || length > kMaxFileLength)
        return false;
    unsigned char* data = new (std::nothrow) unsigned char[(size_t)length + 1];
    if (!data)
        return false;
    file->Seek(0);
    if (file->ReadBytes(data, (int)length) < (int)length) {
        delete[] data;
        return false;
    }
    return Adopt(data, length);
}

bool NavigationInfo::LoadNavigationInfo(const char* path)
{
    FILE* f = path ? fopen(path, "rb") : nullptr;
    if (!f)
        return false;
    long long length = -1;
    if (fseeko(f, 0, SEEK_END) == 0)
        length = (long long)ftello(f);
    unsigned char* data = nullptr;
    // The order matters: the length is checked before it sizes the allocation, and data stays null
    // if an earlier test fails, which delete[] accepts.
    bool ok = length >= 0 && length <= kMaxFileLength && fseeko(f, 0, SEEK_SET) == 0 &&
              (data = new (std::nothrow) unsigned char[(size_t)length + 1]) != nullptr &&
              fread(data, 1, (size_t)length, f) == (size_t)length;
    fclose(f);
    if (!ok) {
        delete[] data;
        return false;
    }
    return Adopt(data, length);
}

int NavigationInfo::SectionOffset(int titleSet, bool menu) const
{
    if (titleSet < 0 || titleSet > 99 || !m_index)
        return -1;
    // Each title set has two 4-byte entries, menu first: set 3 has its menu entry at byte 24 and
    // its title entry at 28.
    long long entry = (2LL * titleSet + (menu ? 0 : 1)) * 4;
    if (entry + 4 > m_fileLength)
        return -1;
    int offset = (int)LE32(m_index + entry);
    // A section needs at least its record count inside the file.
    if (offset <= 0 || (long long)offset + 4 > m_fileLength)
        return -1;
    return offset;
}

int NavigationInfo::SectionCount(int sectionOffset) const
{
    int count = (int)LE32(m_index + sectionOffset);
    // The number of 4-byte record offsets that fit behind the count. With a file of 100 bytes and
    // a section at 60 that is 9, so a count of 10 gives -1.
    long long room = ((long long)m_fileLength - sectionOffset - 4) / 4;
    return count < 0 || count > room ? -1 : count;
}

int NavigationInfo::RecordOffset(int sectionOffset, int index) const
{
    // Record offsets are signed and relative to the section start. The index must already be below
    // SectionCount, or this reads outside the offset table.
    long long offset = (long long)sectionOffset + (int)LE32(m_index + sectionOffset + 4 + 4LL * index);
    // Just the record header is checked here; RebuildPack cuts the rest at the end of the file.
    if (offset < 0 || offset + kRecordHeader > m_fileLength)
        return -1;
    return (int)offset;
}

int NavigationInfo::RecordSector(int recordOffset) const { return (int)LE32(m_index + recordOffset); }

void NavigationInfo::RebuildPack(int recordOffset, unsigned char* pack) const
{
    // The gaps between chunks are not stored as data, so they rely on this zero fill.
    memset(pack, 0, kPackSize);
    unsigned char header[6];
    header[0] = (unsigned char)(m_pesStartCode & 0xFF);
    header[1] = (unsigned char)((m_pesStartCode >> 8) & 0xFF);
    header[2] = (unsigned char)((m_pesStartCode >> 16) & 0xFF);
    header[3] = (unsigned char)((m_pesStartCode >> 24) & 0xFF);
    header[4] = (unsigned char)(m_pesLength & 0xFF);
    header[5] = (unsigned char)(m_pesLength >> 8);
    memcpy(pack + kPesHeaderOffset, header, sizeof(header));

    // The stored length counts from the record start and so includes the 6-byte header; a length
    // of 6 means no chunks.
    long long recordEnd = (long long)recordOffset + LE16(m_index + recordOffset + 4);
    if (recordEnd > m_fileLength)
        recordEnd = m_fileLength;
    long long at = (long long)recordOffset + kRecordHeader;
    long long out = kChunkStart;
    while (at + 2 <= recordEnd) {
        int dataLength = (int)LE16(m_index + at);
        at += 2;
        if (at + dataLength > recordEnd)
            break;
        // Data that would reach past the pack's end is not written.
        if (out < kPackSize) {
            long long room = kPackSize - out;
            memcpy(pack + out, m_index + at, (size_t)(dataLength < room ? dataLength : room));
        }
        at += dataLength;
        int gap = at + 2 <= recordEnd ? (int)LE16(m_index + at) : 0;
        at += 2;
        // Each chunk is a length, its data and the gap to the next one. A first chunk of 10 bytes
        // with a gap of 20 fills pack bytes 44 to 53, and the next starts at 74.
        out += dataLength + gap;
    }
}

int NavigationInfo::GetInternalNavPack(int sectionOffset, int index, unsigned char* pack) const
{
    if (!m_index || !pack || sectionOffset <= 0 || (long long)sectionOffset + 4 > m_fileLength)
        return -1;
    int count = SectionCount(sectionOffset);
    // A section count of -1 fails here too, since any index from 0 up is above it.
    if (index < 0 || index >= count)
        return -1;
    int record = RecordOffset(sectionOffset, index);
    if (record < 0)
        return -1;
    RebuildPack(record, pack);
    return index;
}

int NavigationInfo::GetNavPackIndex(int titleSet, bool menu, int index, unsigned char* pack) const
{
    int section = SectionOffset(titleSet, menu);
    return section < 0 ? -1 : GetInternalNavPack(section, index, pack);
}

int NavigationInfo::GetNavPackLBA(int titleSet, bool menu, int sector, unsigned char* pack) const
{
    int section = SectionOffset(titleSet, menu);
    if (section < 0 || sector < 0 || !pack)
        return -1;
    int count = SectionCount(section);
    if (count <= 0)
        return -1;
    int first = RecordOffset(section, 0);
    int last = RecordOffset(section, count - 1);
    if (first < 0 || last < 0 || sector < RecordSector(first) || sector > RecordSector(last))
        return -1;

    // The smallest power of two not below count. SectionCount limits count by the file size, so
    // the doubling can't overflow.
    int c = 1;
    while (c < count)
        c *= 2;
    int r = count / 2;
    // Halves the step each round and keeps r within the section. For sectors 10, 20, 30, 40, 50
    // and a search for 40, r goes 2, 4, 2, 3.
    while (c > 1) {
        c /= 2;
        int record = RecordOffset(section, r);
        if (record < 0)
            return -1;
        int found = RecordSector(record);
        if (found > sector)
            r = r - c > 0 ? r - c : 0;
        else if (found < sector)
            r = r + c < count - 1 ? r + c : count - 1;
    }
    // The halving can stop one record short, so the walk starts one further and goes back to the
    // first sector not above the wanted one.
    int i = r + 1 < count ? r + 1 : r;
    for (; i >= 0; --i) {
        int record = RecordOffset(section, i);
        if (record < 0)
            return -1;
        if (RecordSector(record) <= sector)
            break;
    }
    if (i < 0)
        return -1;
    int record = RecordOffset(section, i);
    // Only an exact match counts: 35 in the example above ends at 30 and returns -1, with the pack
    // untouched.
    if (RecordSector(record) != sector)
        return -1;
    RebuildPack(record, pack);
    return i;
}
