/*
 * Ties an istream to a file buffer it holds as a member and passes open and close on to it.
 */
#include "files/FileReadStream.h"

namespace Zida {

FileReadStream::FileReadStream()
    : std::istream(nullptr)
{
    // The base is built before buf, so it starts without a buffer and gets it here.
    std::istream::rdbuf(&buf);
}

FileReadStream::FileReadStream(const std::string& path, unsigned int mode)
    : FileReadStream()
{
    open(path, mode);
}

FileReadStream::~FileReadStream() = default;

void FileReadStream::open(const std::string& path, unsigned int mode)
{
    buf.open(path, mode);
    // An end-of-file state left from an earlier file would block reads of the new one.
    clear();
}

void FileReadStream::open(int descriptor)
{
    buf.open(descriptor);
    clear();
}

void FileReadStream::close()
{
    buf.close();
}

FileReadStreamBuf* FileReadStream::rdbuf()
{
    return &buf;
}

} // namespace Zida
