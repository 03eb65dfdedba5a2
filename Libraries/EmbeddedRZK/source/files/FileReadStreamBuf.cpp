#include "files/FileReadStreamBuf.h"

#include <Poco/File.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <unistd.h>

namespace Zida {

namespace {
constexpr std::streamsize fileBufferSize = 32768 + 4;
}

FileReadStreamBuf::FileReadStreamBuf()
    : DataSourceStreamBuf(fileBufferSize)
{
}

FileReadStreamBuf::~FileReadStreamBuf()
{
    close();
}

void FileReadStreamBuf::open(const std::string& path, unsigned int)
{
    this->path = path;
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC, 0666);
    if (descriptor < 0)
        Poco::File::handleLastError(path);
    open(descriptor);
}

void FileReadStreamBuf::open(int descriptor)
{
    if (descriptor == -1)
        Poco::File::handleLastError(path);
    // A buffer opened again must neither leak the old descriptor nor hand
    // out bytes it still holds from the old file.
    close();
    restartAt(0);
    fd = descriptor;
    // Reads name their position (pread), so the descriptor's own position
    // may stay at the end.
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (end < 0)
        Poco::File::handleLastError(path);
    size = end;
}

bool FileReadStreamBuf::close()
{
    if (fd != -1) {
        ::close(fd);
        fd = -1;
    }
    return true;
}

std::int64_t FileReadStreamBuf::getDataSourceSize()
{
    return size;
}

int FileReadStreamBuf::readFromDataSource(char* buffer, std::streamsize length)
{
    // pread refuses a negative position; there is simply nothing before
    // the start of a file.
    if (offset < 0)
        return 0;
    const auto wanted = static_cast<std::size_t>(std::min<std::streamsize>(length, INT_MAX));
    ssize_t n;
    do {
        n = ::pread(fd, buffer, wanted, offset);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        Poco::File::handleLastError(path);
    return static_cast<int>(n);
}

} // namespace Zida
