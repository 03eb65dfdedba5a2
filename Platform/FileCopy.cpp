/*
 * Copies a file or a stream block by block into a TemporaryTarget, whose commit renames it over
 * the target. copyRegularFile tries the kernel's copy first and turns to a buffer only if nothing
 * has been moved yet, while copyStreamToFile uses the buffer from the start. Both loops poll for a
 * cancel, move one block and then report it. Failures travel as exceptions, and the destructors
 * close the descriptors and remove an uncommitted file, so the exits need no cleanup of their own.
 */
#include "Platform/FileCopy.h"

#include <Poco/Exception.h>
#include <Poco/Path.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <istream>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

// Reads errno, so it has to be called before anything else can overwrite the failed call's value.
std::string systemError()
{
    return std::strerror(errno);
}

[[noreturn]] void failWrite(const std::string& path)
{
    throw Poco::WriteFileException(path, systemError());
}

void writeAll(int fd, const char* data, std::size_t length, const std::string& path)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            failWrite(path);
        }
        data += written;
        length -= static_cast<std::size_t>(written);
    }
}

// A file opened for reading only when it is a regular file. The open does
// not wait for a writer, so a FIFO in place of the file is refused at once.
class RegularSource {
public:
    explicit RegularSource(const std::string& path) : path(path)
    {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            throw Poco::OpenFileException(path, systemError());
        // The check is made on the open descriptor, so the file examined is the one later read. A
        // throwing constructor runs no destructor, hence the close by hand before the throw.
        if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
            ::close(fd);
            throw Poco::FileException("Not a regular file", path);
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    ~RegularSource() { ::close(fd); }

    // A copy would close the same descriptor twice.
    RegularSource(const RegularSource&) = delete;
    RegularSource& operator=(const RegularSource&) = delete;

    const std::string path;
    int fd;
    // Taken once at the open: the length, mode and times of the copy all come from this snapshot.
    struct stat status {};
};

// The temporary file beside the target that becomes the target on commit,
// and is removed unless it was committed.
class TemporaryTarget {
public:
    explicit TemporaryTarget(const std::string& target, mode_t mode) : target(target)
    {
        Poco::Path folder(target);
        // The temporary file shares the target's folder because rename cannot cross file systems.
        // mkostemp replaces the six X characters in place, so pattern holds the real name
        // afterwards.
        folder.setFileName(".vorn-copy-XXXXXX");
        std::string pattern = folder.toString();
        fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0)
            throw Poco::CreateFileException(target, systemError());
        path = pattern;
        ::fchmod(fd, mode);
    }
    ~TemporaryTarget()
    {
        if (fd >= 0)
            ::close(fd);
        // After a commit the temporary name no longer exists, since the file now bears the
        // target's name.
        if (!committed)
            ::unlink(path.c_str());
    }

    TemporaryTarget(const TemporaryTarget&) = delete;
    TemporaryTarget& operator=(const TemporaryTarget&) = delete;

    void commit(const struct timespec* times)
    {
        // The times are set after the last write, which would change the modification time again,
        // and before the close, as futimens needs the descriptor.
        if (times)
            ::futimens(fd, times);
        const int closing = fd;
        // Cleared before the close is checked, so that the destructor does not close the
        // descriptor again when the close reports an error.
        fd = -1;
        if (::close(closing) != 0)
            failWrite(target);
        if (::rename(path.c_str(), target.c_str()) != 0)
            failWrite(target);
        // Set only once the rename has succeeded; a failure before that leaves the removal to the
        // destructor.
        committed = true;
    }

    const std::string target;
    std::string path;
    int fd = -1;

private:
    bool committed = false;
};

bool isCancelled(const CopyControl& control)
{
    // An empty callback means that the copy cannot be cancelled.
    return control.cancelled && control.cancelled();
}

void reportCopied(const CopyControl& control, std::uint64_t length)
{
    if (control.copied)
        control.copied(length);
}

[[noreturn]] void failEarlyEnd(const std::string& path)
{
    throw Poco::ReadFileException("The file ended before all of it was read", path);
}

// Lets the kernel move the bytes (no copy through this process, and a
// shared extent where the file system offers one); false when it cannot
// copy between these two files, before anything was written.
bool copyInKernel(const RegularSource& source, TemporaryTarget& temporary, std::uint64_t length,
                  const CopyControl& control, bool& cancelled)
{
    std::uint64_t done = 0;
    while (done < length) {
        if (isCancelled(control)) {
            // A cancel returns true with the flag set. Returning false would make the caller start
            // the buffered copy.
            cancelled = true;
            return true;
        }
        // With blocks of 1 MiB, a file of 2.5 MiB is requested as 1, 1 and 0.5 MiB. An empty file
        // skips the loop and counts as copied.
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(length - done, control.blockSize));
        // With null offsets the call advances both descriptors' own positions, so each round
        // continues where the last one stopped.
        const ssize_t moved = ::copy_file_range(source.fd, nullptr, temporary.fd, nullptr, wanted, 0);
        if (moved < 0) {
            if (errno == EINTR)
                continue;
            // The fallback counts the full length from the current positions, so it is correct
            // only while no byte has been moved. The same errors later in the copy are thrown.
            if (done == 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP))
                return false;
            throw Poco::WriteFileException(temporary.target, systemError());
        }
        if (moved == 0)
            failEarlyEnd(source.path);
        done += static_cast<std::uint64_t>(moved);
        reportCopied(control, static_cast<std::uint64_t>(moved));
    }
    return true;
}

// Reads up to wanted bytes; fewer only at the end of the file.
std::size_t readBlock(const RegularSource& source, char* buffer, std::size_t wanted)
{
    std::size_t got = 0;
    // A single read may return less than wanted before the end of the file, so the reads go on
    // until the block is full.
    while (got < wanted) {
        const ssize_t read = ::read(source.fd, buffer + got, wanted - got);
        if (read < 0) {
            if (errno == EINTR)
                continue;
            throw Poco::ReadFileException(source.path, systemError());
        }
        if (read == 0)
            break;
        got += static_cast<std::size_t>(read);
    }
    return got;
}

// Copies length bytes through a buffer; fill must put exactly the wanted
// number of bytes into it, or throw.
template <class Fill>
bool copyThroughBuffer(TemporaryTarget& temporary, std::uint64_t length, const CopyControl& control, Fill fill)
{
    // blockSize must be at least 1: done grows by wanted, which would otherwise stay 0 and keep
    // the loop from ending.
    std::vector<char> buffer(control.blockSize);
    std::uint64_t done = 0;
    while (done < length) {
        if (isCancelled(control))
            return false;
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(length - done, buffer.size()));
        fill(buffer.data(), wanted);
        writeAll(temporary.fd, buffer.data(), wanted, temporary.target);
        done += wanted;
        reportCopied(control, wanted);
    }
    return true;
}

} // namespace

std::uint64_t regularFileSize(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        throw Poco::FileException(path, systemError());
    if (!S_ISREG(status.st_mode))
        throw Poco::FileException("Not a regular file", path);
    return static_cast<std::uint64_t>(status.st_size);
}

bool copyRegularFile(const std::string& source, const std::string& target, const CopyControl& control)
{
    const RegularSource input(source);
    const std::uint64_t length = static_cast<std::uint64_t>(input.status.st_size);
    // The mask drops execute bits and write access for group and others: 0755 becomes 0644, while
    // 0600 stays 0600.
    TemporaryTarget temporary(target, input.status.st_mode & 0644);

    bool cancelled = false;
    // The buffered copy runs only when copyInKernel returns false. Both positions are then still
    // at the start.
    const bool copied = copyInKernel(input, temporary, length, control, cancelled) ||
                        copyThroughBuffer(temporary, length, control, [&](char* buffer, std::size_t wanted) {
                            if (readBlock(input, buffer, wanted) != wanted)
                                failEarlyEnd(source);
                        });
    // The kernel copy signals a cancel through the flag, the buffered one through its result.
    // Returning here destroys temporary uncommitted, which removes it.
    if (cancelled || !copied)
        return false;
    // futimens expects the access time first and the modification time second.
    const struct timespec times[2] = {input.status.st_atim, input.status.st_mtim};
    temporary.commit(times);
    return true;
}

bool copyStreamToFile(std::istream& in, std::uint64_t length, const std::string& target, const CopyControl& control)
{
    TemporaryTarget temporary(target, 0644);
    const bool copied = copyThroughBuffer(temporary, length, control, [&](char* buffer, std::size_t wanted) {
        in.read(buffer, static_cast<std::streamsize>(wanted));
        // gcount tells how many bytes the last read delivered. A short block throws before any of
        // it is written.
        if (static_cast<std::size_t>(in.gcount()) != wanted)
            throw Poco::ReadFileException("The data ended before all of it was read", target);
    });
    if (!copied)
        return false;
    // A stream carries no times, so the file keeps those of its writing.
    temporary.commit(nullptr);
    return true;
}

} // namespace Platform
