/*
 * Creates folders and files that only their owner can open, using POSIX calls so that the mode is
 * set at creation. Folder creation walks the path from the top and accepts folders that are
 * already there. Writing a file goes through a temporary neighbour that is synced and then renamed
 * over the target. System call failures are thrown as Poco file exceptions carrying the text of
 * errno.
 */
#include "Platform/PrivateFiles.h"

#include <Poco/Exception.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

void makeFolder(const std::string& path)
{
    if (::mkdir(path.c_str(), 0700) == 0)
        return;
    // Saved first, because stat may overwrite errno.
    const int error = errno;
    struct stat info {};
    // An existing folder counts as success, also one that another process made a moment ago. A
    // plain file of that name does not.
    if (error == EEXIST && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return;
    throw Poco::FileException("Cannot create folder " + path, std::strerror(error));
}

} // namespace

void createPrivateFolder(const std::string& path)
{
    if (path.empty())
        throw Poco::FileException("Cannot create a folder without a name");
    // Every prefix ending before a separator is a parent to create first.
    for (std::string::size_type slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        // Doubled separators add no folder: "/a//b/c" makes "/a", then "/a//b", and the last step
        // makes "/a//b/c".
        if (path[slash - 1] != '/')
            makeFolder(path.substr(0, slash));
    }
    // With a trailing separator the loop has already made the last folder.
    if (path.back() != '/')
        makeFolder(path);
}

std::string createPrivateTemporaryFolder(const std::string& parent, const std::string& prefix)
{
    std::string pattern = parent;
    if (pattern.empty())
        pattern = ".";
    if (pattern.back() != '/')
        pattern += '/';
    // mkdtemp replaces the six X in place, so pattern becomes the path returned.
    pattern += prefix + "XXXXXX";
    // mkdtemp makes the folder with mode 0700 under a name nobody else can
    // have taken first.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw Poco::FileException("Cannot create a folder in " + parent, std::strerror(errno));
    return pattern;
}

bool createPrivateFile(const std::string& path)
{
    // O_EXCL makes the check and the creation one step: of several callers at once, one gets true.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    const int error = errno;
    if (error == EEXIST)
        return false;
    throw Poco::FileException("Cannot create file " + path, std::strerror(error));
}

void writePrivateFile(const std::string& path, const std::string& content)
{
    const std::string temporary = path + ".tmp";
    // The mode here applies only to a newly created file; one left from an earlier run keeps its
    // old mode until the fchmod below.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        throw Poco::CreateFileException("Cannot write " + temporary, std::strerror(errno));
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    const char* data = content.data();
    std::size_t left = content.size();
    int error = 0;
    // write may take only part: of 10000 bytes, a return of 4096 leaves 5904 for the next round.
    // An interrupted call is simply repeated, while a return of 0 becomes EIO so that the loop
    // ends.
    while (left > 0 && error == 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written > 0) {
            data += written;
            left -= static_cast<std::size_t>(written);
        } else if (written == 0) {
            error = EIO;
        } else if (errno != EINTR) {
            error = errno;
        }
    }
    // Must come before the rename, or after a power cut path could name a file whose content never
    // reached the disk.
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        throw Poco::WriteFileException("Cannot write " + temporary, std::strerror(error));
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        error = errno;
        ::unlink(temporary.c_str());
        throw Poco::WriteFileException("Cannot replace " + path, std::strerror(error));
    }
}

} // namespace Platform
