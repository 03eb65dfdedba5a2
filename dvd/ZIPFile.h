#pragma once

#include "dvd/NativeFile.h"

#include <iosfwd>

// The archive directory of a DVD package: a zip or zip64 archive whose entries
// are all stored uncompressed. Entry names keep "\" as separator and are looked
// up without regard to letter case.
class CZIPFile {
public:
    // The budget of the backward search for the directory's end records.
    static const int kSearchBudget = 8 * 1024 * 1024;
    static const int kMaxNameLength = 511;

    struct Entry {
        char name[kMaxNameLength + 1];
        long long headerOffset;
        long long size;
    };

    CZIPFile();
    ~CZIPFile();
    CZIPFile(const CZIPFile&) = delete;
    CZIPFile& operator=(const CZIPFile&) = delete;

    bool OpenFile(const char* path);
    bool OpenFile(std::istream* stream);
    void CloseFile();

    // Archive offset of the entry's first data byte and its size; false when the
    // entry is missing, its local header is broken, or its data lies past the end.
    bool GetFileSpecs(const char* name, long long* dataOffset, int* size);
    int ReadBytes(unsigned char* buffer, long long offset, int count);
    // Offset of the last occurrence of the little-endian signature before `end`,
    // searching at most `budget` bytes back in overlapping 1 KiB windows; -1 if none.
    long long FindHeaderBackwards(long long end, int budget, unsigned int signature);

    long long GetArchiveSize() const { return m_archiveSize; }
    int GetEntryCount() const { return m_entryCount; }
    const Entry* GetEntry(int index) const;

private:
    bool OpenFileInternal();
    bool FindDirectory(long long* directoryOffset, long long* entryCount);
    bool ReadEntry(Entry* entry, unsigned char* scratch);
    void ReleaseEntries();

    CNativeFile m_source;
    long long m_archiveSize;
    int m_entryCount;
    Entry* m_entries;
};
