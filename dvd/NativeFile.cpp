/*
 * Reads bytes from a C file or an input stream through one set of calls. Seek, Read and the
 * position query try the file first, then the stream. The position lives in the source itself, so
 * these calls share one cursor.
 */
#include "dvd/NativeFile.h"

#include <istream>

CNativeFile::CNativeFile() : m_file(nullptr), m_stream(nullptr) {}

CNativeFile::~CNativeFile() { CloseFile(); }

bool CNativeFile::OpenFile(const char* path)
{
    // Also detaches a stream, so a null or failing path leaves no source behind.
    CloseFile();
    if (!path)
        return false;
    m_file = fopen(path, "rb");
    return m_file != nullptr;
}

bool CNativeFile::OpenFile(std::istream* stream)
{
    m_stream = stream;
    return stream != nullptr;
}

void CNativeFile::CloseFile()
{
    if (m_file)
        fclose(m_file);
    m_file = nullptr;
    m_stream = nullptr;
}

void CNativeFile::Seek(long long offset, int whence)
{
    if (m_file) {
        int origin = whence == 1 ? SEEK_CUR : (whence == 2 ? SEEK_END : SEEK_SET);
        fseeko(m_file, (off_t)offset, origin);
    } else if (m_stream) {
        // A read that hit the end leaves the stream failed; seeking must recover.
        m_stream->clear();
        std::ios_base::seekdir dir = whence == 1 ? std::ios_base::cur : (whence == 2 ? std::ios_base::end : std::ios_base::beg);
        m_stream->seekg((std::streamoff)offset, dir);
    }
}

int CNativeFile::Read(void* buffer, int count)
{
    if (count <= 0 || !buffer)
        return 0;
    if (m_file)
        return (int)fread(buffer, 1, (size_t)count, m_file);
    if (m_stream) {
        m_stream->read(static_cast<char*>(buffer), count);
        // A short read still reports its bytes: with 30 left and 100 asked for, this is 30.
        return (int)m_stream->gcount();
    }
    return 0;
}

long long CNativeFile::GetFilePosition()
{
    if (m_file)
        return (long long)ftello(m_file);
    if (m_stream) {
        // tellg returns -1 on a failed stream, which is the state a read past the end leaves.
        m_stream->clear();
        return (long long)m_stream->tellg();
    }
    return 0;
}

long long CNativeFile::GetFileSize()
{
    if (!m_file && !m_stream)
        return 0;
    // Measuring moves the cursor to the end, so the position is saved and restored.
    long long previous = GetFilePosition();
    Seek(0, 2);
    long long size = GetFilePosition();
    Seek(previous, 0);
    return size;
}
