#pragma once

#include <cstdio>
#include <iosfwd>

// The byte source of a DVD package: a file opened by path, or a caller's input
// stream. An open file wins over a stream; with neither, reads deliver nothing.
class CNativeFile {
public:
    CNativeFile();
    ~CNativeFile();
    CNativeFile(const CNativeFile&) = delete;
    CNativeFile& operator=(const CNativeFile&) = delete;

    bool OpenFile(const char* path);
    // The stream is not owned and never closed here.
    bool OpenFile(std::istream* stream);
    void CloseFile();

    // whence: 0 from the start, 1 from the current position, 2 from the end.
    void Seek(long long offset, int whence);
    int Read(void* buffer, int count);
    long long GetFilePosition();
    long long GetFileSize();

private:
    FILE* m_file;
    std::istream* m_stream;
};
