/*
 * Presents the numbered parts of a package file as one continuous byte range. OpenFile collects
 * the parts' archive offsets and sizes, GetFile maps the logical position to a part, and ReadBytes
 * uses that mapping to copy across part boundaries. The archive is used through a plain pointer
 * and not deleted here, so it must outlive the reads.
 */
#include "dvd/VirtualFileSystem.h"

#include "dvd/ZIPFile.h"

#include <cstring>

CVirtualFileSystem::CVirtualFileSystem(CZIPFile* archive)
    : m_position(0), m_length(0), m_archive(archive), m_partCount(0)
{
    memset(m_partSize, 0, sizeof(m_partSize));
    memset(m_partOffset, 0, sizeof(m_partOffset));
}

bool CVirtualFileSystem::HasVideoSetExtension(const char* name)
{
    if (!name)
        return false;
    size_t n = strlen(name);
    if (n < 7)
        return false;
    // The last six characters must be _1.xvo, with the letters in either case. A name ending in
    // _11.xvo does not match, since its tail starts with a digit.
    const char* tail = name + n - 6;
    return tail[0] == '_' && tail[1] == '1' && tail[2] == '.' && (tail[3] == 'x' || tail[3] == 'X') &&
           (tail[4] == 'v' || tail[4] == 'V') && (tail[5] == 'o' || tail[5] == 'O');
}

bool CVirtualFileSystem::OpenFile(const char* name)
{
    m_partCount = 0;
    m_position = 0;
    m_length = 0;
    memset(m_partSize, 0, sizeof(m_partSize));
    memset(m_partOffset, 0, sizeof(m_partOffset));
    if (!m_archive || !name || !m_archive->GetFileSpecs(name, &m_partOffset[0], &m_partSize[0]))
        return false;
    m_partCount = 1;

    // The length test protects the fixed partName buffer; a longer name is opened as a single
    // part.
    if (HasVideoSetExtension(name) && strlen(name) <= (size_t)CZIPFile::kMaxNameLength) {
        char partName[CZIPFile::kMaxNameLength + 1];
        strcpy(partName, name);
        // Points at the digit before the dot, so VTS_01_1.XVO is followed by a probe for
        // VTS_01_2.XVO. The first name the archive cannot supply ends the series.
        char* number = partName + strlen(partName) - 5;
        for (;;) {
            ++*number;
            long long offset = 0;
            int size = 0;
            if (!m_archive->GetFileSpecs(partName, &offset, &size))
                break;
            if (m_partCount == kMaxParts) {
                // A part the table cannot hold: refuse rather than play a
                // silently shortened file.
                m_partCount = 0;
                memset(m_partSize, 0, sizeof(m_partSize));
                return false;
            }
            m_partOffset[m_partCount] = offset;
            m_partSize[m_partCount] = size;
            ++m_partCount;
        }
    }
    for (int i = 0; i < m_partCount; ++i)
        m_length += m_partSize[i];
    return true;
}

int CVirtualFileSystem::GetFile(int* remaining, long long* partStart) const
{
    long long start = 0;
    if (m_position >= 0) {
        for (int i = 0; i < m_partCount; ++i) {
            // With parts of 100 and 50 bytes, position 120 fails the first test and lands in part
            // 1, with start 100 and 30 bytes remaining. An empty part is passed over.
            if (m_position < start + m_partSize[i]) {
                if (remaining)
                    *remaining = (int)(start + m_partSize[i] - m_position);
                if (partStart)
                    *partStart = start;
                return i;
            }
            start += m_partSize[i];
        }
    }
    // A negative position ends up here as well, and the 0 remaining makes ReadBytes stop.
    if (remaining)
        *remaining = 0;
    if (partStart)
        *partStart = m_length;
    return m_partCount > 0 ? m_partCount - 1 : 0;
}

int CVirtualFileSystem::ReadBytes(void* buffer, int count)
{
    unsigned char* out = static_cast<unsigned char*>(buffer);
    int delivered = 0;
    if (!m_archive || !out)
        return 0;
    // A pass stays within one part. With 30 bytes left in a part and 50 wanted, the first pass
    // asks for 30 and the second for 20 from the next part.
    while (count > 0) {
        int remaining = 0;
        long long partStart = 0;
        int part = GetFile(&remaining, &partStart);
        int chunk = count < remaining ? count : remaining;
        if (chunk <= 0)
            break;
        int read = m_archive->ReadBytes(out + delivered, m_partOffset[part] + (m_position - partStart), chunk);
        if (read <= 0)
            break;
        m_position += read;
        delivered += read;
        count -= chunk;
    }
    return delivered;
}
