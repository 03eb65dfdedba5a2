/*
 * Owns one file descriptor and writes whole blocks at given positions, turning system errors into
 * Poco exceptions.
 */
#include "files/DownloadDataFile.h"

#include <Poco/Exception.h>
#include <Poco/File.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace Zida {

DownloadDataFile::DownloadDataFile(const std::string& path) : name(path)
{
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        Poco::File::handleLastError(path);
}

DownloadDataFile::~DownloadDataFile()
{
    close();
}

void DownloadDataFile::writeAt(Poco::UInt64 position, const char* data, std::size_t count)
{
    while (count > 0) {
        // pwrite may store only part of count, so data, count and position advance together until
        // nothing is left.
        const ssize_t written = ::pwrite(fd, data, count, static_cast<off_t>(position));
        if (written < 0) {
            // A signal interrupted the call before anything was written, so the same write is
            // repeated.
            if (errno == EINTR)
                continue;
            Poco::File::handleLastError(name);
        }
        if (written == 0)
            throw Poco::WriteFileException("Nothing written", name);
        data += written;
        count -= static_cast<std::size_t>(written);
        position += static_cast<Poco::UInt64>(written);
    }
}

void DownloadDataFile::close()
{
    if (fd >= 0)
        ::close(fd);
    // Makes a second close, such as the destructor's, do nothing.
    fd = -1;
}

} // namespace Zida
