/*
 * Finds tables in sector-addressed information files and loads such files whole into memory.
 * LocateTable turns a sector pointer into a byte offset, using the later pointers and the file's
 * end to tell an empty table from a present one. ReadWholeFile supplies the bytes in a buffer that
 * passes to the caller.
 */
#include "dvd/InformationFile.h"

#include "dvd/ByteOrder.h"
#include "dvd/VirtualFileSystem.h"

#include <cstddef>
#include <new>

namespace DVDInformationFile {

namespace {
const long long kUnboundedSectors = 200000;
}

TableLocation LocateTable(const unsigned char* data, int length, const int* pointerFields, int pointerCount,
                          int index, int* tableOffset)
{
    // One slot is kept for the file's end, so at most 15 pointers are accepted.
    const int kMaxPointers = 16;
    if (!data || index < 0 || index >= pointerCount || pointerCount >= kMaxPointers)
        return TableBroken;
    long long pointers[kMaxPointers];
    for (int i = 0; i < pointerCount; ++i) {
        if (pointerFields[i] < 0 || pointerFields[i] + 4 > length)
            return TableBroken;
        pointers[i] = DVDBytes::BE32(data + pointerFields[i]);
    }
    // Rounds up: 5000 bytes give 3 sectors.
    pointers[pointerCount] = ((long long)length + kSectorSize - 1) / kSectorSize;

    long long start = pointers[index];
    if (start == 0)
        return TableAbsent;
    if (start > pointers[pointerCount])
        return TableBroken;
    long long sectors = pointers[index + 1] - start;
    if (pointers[index + 1] <= 0 || sectors > kUnboundedSectors)
        sectors = kUnboundedSectors;
    // Zero pointers give no bound. With start 4 and later pointers 0 and 4, the distance drops to
    // 0 and the table counts as absent.
    for (int later = index + 1; later <= pointerCount; ++later) {
        if (pointers[later] > 0 && pointers[later] - start < sectors)
            sectors = pointers[later] - start;
    }
    if (sectors == 0)
        return TableAbsent;
    *tableOffset = (int)(start * kSectorSize);
    return TablePresent;
}

unsigned char* ReadWholeFile(CVirtualFileSystem* file, int* length)
{
    if (!file || !length)
        return nullptr;
    long long size = file->FileLength();
    if (size <= 0 || size > kMaxFileSize)
        return nullptr;
    unsigned char* buffer = new (std::nothrow) unsigned char[(size_t)size];
    if (!buffer)
        return nullptr;
    file->Seek(0);
    // A short read counts as failure, so a partly filled buffer is never returned.
    if (file->ReadBytes(buffer, (int)size) != (int)size) {
        delete[] buffer;
        return nullptr;
    }
    *length = (int)size;
    return buffer;
}

} // namespace DVDInformationFile
