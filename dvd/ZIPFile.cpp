/*
 * Reads a ZIP archive's central directory into an array and resolves names to the position of
 * uncompressed data. Opening searches backwards for the end record, goes through the ZIP64 records
 * if the directory offset calls for them, and then reads the directory headers in sequence.
 * GetFileSpecs looks up a name and checks its local header; callers pass the resulting offset to
 * ReadBytes. These reads share the single position of m_source.
 */
#include "dvd/ZIPFile.h"

#include "dvd/ByteOrder.h"

#include <cstring>
#include <new>

using DVDBytes::LE16;
using DVDBytes::LE32;
using DVDBytes::LE64;

namespace {

const unsigned int kEndRecordSignature = 0x06054b50;
const unsigned int kZip64LocatorSignature = 0x07064b50;
const unsigned int kZip64EndRecordSignature = 0x06064b50;
const unsigned int kDirectoryHeaderSignature = 0x02014b50;
const unsigned int kLocalHeaderSignature = 0x04034b50;
const int kWindow = 1024;
// Half a window, so neighbouring windows overlap by 512 bytes and a signature cut by one window's
// edge is whole in the next.
const int kWindowStep = 512;
const int kDirectoryHeaderSize = 46;
const int kLocalHeaderSize = 30;
// Extra fields and comments have 16-bit lengths, at most 65535, so they fit the scratch buffer
// without a further check.
const int kScratchSize = 65536;

// Folds the ASCII letters A to Z itself, so the result does not depend on the locale.
bool SameNameIgnoringCase(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        unsigned char ca = (unsigned char)*a, cb = (unsigned char)*b;
        if (ca >= 'A' && ca <= 'Z')
            ca = (unsigned char)(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z')
            cb = (unsigned char)(cb - 'A' + 'a');
        if (ca != cb)
            return false;
        if (ca == 0)
            return true;
    }
}

} // namespace

CZIPFile::CZIPFile() : m_archiveSize(0), m_entryCount(0), m_entries(nullptr) {}

CZIPFile::~CZIPFile() { CloseFile(); }

bool CZIPFile::OpenFile(const char* path)
{
    CloseFile();
    return m_source.OpenFile(path) && OpenFileInternal();
}

bool CZIPFile::OpenFile(std::istream* stream)
{
    CloseFile();
    return m_source.OpenFile(stream) && OpenFileInternal();
}

void CZIPFile::CloseFile()
{
    m_source.CloseFile();
    ReleaseEntries();
    m_archiveSize = 0;
}

void CZIPFile::ReleaseEntries()
{
    delete[] m_entries;
    m_entries = nullptr;
    m_entryCount = 0;
}

const CZIPFile::Entry* CZIPFile::GetEntry(int index) const
{
    if (index < 0 || index >= m_entryCount)
        return nullptr;
    return &m_entries[index];
}

// Moves the source's position, so a call in the middle of ReadEntry's sequential reads would lose
// their place. The result can be smaller than count, which is why callers compare it.
int CZIPFile::ReadBytes(unsigned char* buffer, long long offset, int count)
{
    if (count <= 0 || offset < 0)
        return 0;
    m_source.Seek(offset, 0);
    return m_source.Read(buffer, count);
}

// Returns the offset of the last signature found before end, or -1. Windows go backwards in half
// steps: from end 5000 the first covers 3976 to 4999 and the second 3464 to 4487. The budget falls
// by 512 a step and bounds the search in a large file.
long long CZIPFile::FindHeaderBackwards(long long end, int budget, unsigned int signature)
{
    unsigned char window[kWindow];
    while (budget > 0 && end > 0) {
        // Near the archive's start the window is cut at offset 0 rather than
        // reading before it.
        long long start = end - kWindow;
        if (start < 0)
            start = 0;
        int length = (int)(end - start);
        // After a short read the unread part holds zeros instead of bytes from the previous
        // window, which could match at a wrong offset.
        memset(window, 0, sizeof(window));
        ReadBytes(window, start, length);
        // Starting at length - 4 keeps the four-byte read inside the window; a window shorter than
        // that is not searched.
        for (int position = length - 4; position >= 0; --position) {
            if (LE32(window + position) == signature)
                return start + position;
        }
        if (budget <= kWindowStep || end <= kWindowStep)
            return -1;
        budget -= kWindowStep;
        end -= kWindowStep;
    }
    return -1;
}

bool CZIPFile::FindDirectory(long long* directoryOffset, long long* entryCount)
{
    long long endRecord = FindHeaderBackwards(m_archiveSize, kSearchBudget, kEndRecordSignature);
    if (endRecord < 0)
        return false;
    unsigned char record[56];
    if (ReadBytes(record, endRecord, 22) != 22)
        return false;
    *entryCount = LE16(record + 10);
    *directoryOffset = LE32(record + 16);
    // An offset of 0xFFFFFFFF is the ZIP marker that the real value is in the ZIP64 end record.
    // Its locator precedes the ordinary end record, so the next search ends there.
    if (*directoryOffset != 0xFFFFFFFFLL)
        return true;

    long long locator = FindHeaderBackwards(endRecord, kSearchBudget, kZip64LocatorSignature);
    if (locator < 0 || ReadBytes(record, locator, 20) != 20)
        return false;
    unsigned long long zip64End = LE64(record + 8);
    // Comparing unsigned values rejects one with the top bit set, which would turn negative in the
    // cast below.
    if (zip64End >= (unsigned long long)m_archiveSize)
        return false;
    if (ReadBytes(record, (long long)zip64End, 56) != 56 || LE32(record) != kZip64EndRecordSignature)
        return false;
    *entryCount = (int)(unsigned int)LE64(record + 32);
    unsigned long long offset = LE64(record + 48);
    if (offset >= (unsigned long long)m_archiveSize)
        return false;
    *directoryOffset = (long long)offset;
    return true;
}

bool CZIPFile::OpenFileInternal()
{
    m_archiveSize = m_source.GetFileSize();
    if (m_archiveSize < kWindow)
        return false;
    long long directoryOffset = 0;
    long long count = 0;
    if (!FindDirectory(&directoryOffset, &count))
        return false;
    // An archive without entries opens successfully, and lookups in it find nothing.
    if (count <= 0)
        return true;
    // Every entry needs at least its fixed header inside the archive; a count
    // that cannot fit is a broken directory, not an allocation to attempt.
    if (directoryOffset > m_archiveSize || count > (m_archiveSize - directoryOffset) / kDirectoryHeaderSize)
        return false;

    m_entries = new (std::nothrow) Entry[(size_t)count];
    unsigned char* scratch = new (std::nothrow) unsigned char[kScratchSize];
    if (!m_entries || !scratch) {
        delete[] scratch;
        ReleaseEntries();
        return false;
    }
    // Directory headers vary in length, so they are read one after another from here; where the
    // next begins is known once ReadEntry has consumed the current one.
    m_source.Seek(directoryOffset, 0);
    bool ok = true;
    for (long long i = 0; i < count && ok; ++i) {
        ok = ReadEntry(&m_entries[i], scratch);
        if (ok)
            m_entryCount = (int)(i + 1);
    }
    delete[] scratch;
    // One bad entry discards the whole list, so a partly read directory is not offered as
    // complete.
    if (!ok)
        ReleaseEntries();
    return ok;
}

// Consumes exactly one directory header with its name, extra field and comment, and leaves the
// source at the next header. The scratch buffer must hold kScratchSize bytes.
bool CZIPFile::ReadEntry(Entry* entry, unsigned char* scratch)
{
    unsigned char header[kDirectoryHeaderSize];
    if (m_source.Read(header, kDirectoryHeaderSize) != kDirectoryHeaderSize)
        return false;
    int nameLength = (int)LE16(header + 28);
    // The length is tested before it controls the read into entry->name.
    if (nameLength > kMaxNameLength || LE32(header) != kDirectoryHeaderSignature)
        return false;
    if (m_source.Read(entry->name, nameLength) != nameLength)
        return false;
    entry->name[nameLength] = 0;
    // Names are kept with backslashes, the form callers use for lookups, so AV_TS/VIDEO_TS.ASI is
    // found as AV_TS\VIDEO_TS.ASI.
    for (int i = 0; i < nameLength; ++i) {
        if (entry->name[i] == '/')
            entry->name[i] = '\\';
    }

    // ReadBytes copies archive bytes as they are, so the check below demands equal sizes and
    // compression method 0, meaning stored.
    unsigned int compressedSize = LE32(header + 20);
    unsigned int size = LE32(header + 24);
    // Sizes are handed out as signed 32-bit values, so larger ones are refused
    // rather than turned negative.
    if (compressedSize != size || size == 0xFFFFFFFFu || size > 0x7FFFFFFFu || LE16(header + 10) != 0)
        return false;
    entry->size = size;

    int extraLength = (int)LE16(header + 30);
    if (m_source.Read(scratch, extraLength) != extraLength)
        return false;
    entry->headerOffset = LE32(header + 42);
    if (entry->headerOffset == 0xFFFFFFFFLL) {
        bool found = false;
        // Extra blocks consist of a 2-byte tag, a 2-byte data length and the data. A block with 8
        // data bytes at position 0 puts the next one at 12.
        for (int at = 0; at + 4 <= extraLength;) {
            int tag = (int)LE16(scratch + at);
            int dataSize = (int)LE16(scratch + at + 2);
            if (at + 4 + dataSize > extraLength)
                return false;
            if (tag == 1) {
                // Tag 1 is the ZIP64 block. It lists the values that were saturated in the header;
                // saturated sizes were refused above, so the 8-byte offset has to stand alone.
                if (dataSize != 8)
                    return false;
                entry->headerOffset = (long long)LE64(scratch + at + 4);
                found = true;
            }
            at += 4 + dataSize;
        }
        if (!found || entry->headerOffset < 0)
            return false;
    }

    // The comment is read and dropped to bring the source to the next header.
    int commentLength = (int)LE16(header + 32);
    return m_source.Read(scratch, commentLength) == commentLength;
}

// Searches the entries in order, and the first matching name decides the result. The outputs are
// filled before the local header is checked, so callers must go by the return value.
bool CZIPFile::GetFileSpecs(const char* name, long long* dataOffset, int* size)
{
    if (!name || !dataOffset || !size)
        return false;
    for (int i = 0; i < m_entryCount; ++i) {
        const Entry& entry = m_entries[i];
        if (!SameNameIgnoringCase(name, entry.name))
            continue;
        *dataOffset = entry.headerOffset;
        *size = (int)entry.size;
        unsigned char header[kLocalHeaderSize];
        if (ReadBytes(header, entry.headerOffset, kLocalHeaderSize) != kLocalHeaderSize ||
            LE32(header) != kLocalHeaderSignature)
            return false;
        // The local header has its own name and extra lengths, which may differ from the
        // directory's. A header at 1000 with a 20-byte name and no extra field puts the data at
        // 1000 + 30 + 20 = 1050.
        long long data = entry.headerOffset + kLocalHeaderSize + LE16(header + 26) + LE16(header + 28);
        // Data that would run past the archive's end cannot be read as the entry.
        if (data + entry.size > m_archiveSize)
            return false;
        *dataOffset = data;
        return true;
    }
    return false;
}
