#pragma once

class CZIPFile;

// One logical file of a DVD package. A sample file that the package splits into
// numbered parts (VTS_01_1.XVO, VTS_01_2.XVO, ...) reads as one continuous file.
class CVirtualFileSystem {
public:
    static const int kMaxParts = 10;

    explicit CVirtualFileSystem(CZIPFile* archive);

    // False when the entry is missing, or when the file has more parts than
    // the part table holds.
    bool OpenFile(const char* name);
    void Seek(long long position) { m_position = position; }
    int ReadBytes(void* buffer, int count);
    long long FileLength() const { return m_length; }
    long long CurrentFilePosition() const { return m_position; }
    int GetPartCount() const { return m_partCount; }

    // Index of the part holding the position; `remaining` receives the bytes
    // left in it, `partStart` its logical offset. At or past the end: the last
    // index, 0 remaining and the length as start.
    int GetFile(int* remaining, long long* partStart) const;

    static bool HasVideoSetExtension(const char* name);

private:
    long long m_position;
    long long m_length;
    int m_partSize[kMaxParts];
    long long m_partOffset[kMaxParts];
    CZIPFile* m_archive;
    int m_partCount;
};
