/*
 * Owns a socket file and answers the requests that arrive on it, one connection at a time, on a
 * single thread. start() creates a wake-up pipe, tries bind() once on the caller's thread and then
 * starts run(). If another server holds the path, run() repeats bind() until it succeeds; after
 * that it accepts connections and hands each to serve(). waitForWork() is the one place where the
 * thread waits between these steps, and the destructor ends that wait through the pipe.
 */
#include "Platform/LocalMessageServer.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace Platform {

namespace {

// How long one peer may take to send its message and read the answer.
constexpr int peerTimeoutMs = 2000;
// How often a waiting server looks whether the path has become free.
constexpr int takeoverIntervalMs = 50;

// Reads errno, so it has to run before another call can change it.
std::string systemError(const std::string& what, const std::string& path)
{
    return what + " " + path + ": " + std::strerror(errno);
}

} // namespace

LocalMessageServer::LocalMessageServer(std::string path, Handler handler)
    : _path(std::move(path))
    , _handler(std::move(handler))
    , _allowedUser(::geteuid())
{
}

LocalMessageServer::~LocalMessageServer()
{
    // The flag is set before the byte that ends a blocking poll is written, and the thread is
    // joined before the descriptors it uses are closed.
    _stopping = true;
    if (_wake[1] >= 0) {
        const char stop = 's';
        [[maybe_unused]] const ssize_t written = ::write(_wake[1], &stop, 1);
    }
    if (_thread.joinable())
        _thread.join();
    if (_listener >= 0) {
        // While our listener is open nobody else replaces the file (a newcomer
        // finds it answering), so the identity check cannot be outrun.
        struct stat info {};
        if (::lstat(_path.c_str(), &info) == 0 && info.st_dev == _device && info.st_ino == _inode)
            ::unlink(_path.c_str());
        ::close(_listener);
    }
    for (int fd : _wake) {
        if (fd >= 0)
            ::close(fd);
    }
}

LocalMessageServer::Start LocalMessageServer::start()
{
    if (_thread.joinable())
        return _serving ? Start::Serving : Start::Waiting;
    // A pipe left from an earlier failed start is used again.
    if (_wake[0] < 0 && ::pipe2(_wake, O_CLOEXEC) != 0) {
        _error = systemError("Cannot create the wake-up pipe for", _path);
        return Start::Failed;
    }
    const Bind bound = bind();
    if (bound == Bind::Failed)
        return Start::Failed;
    // Set before the thread starts, since run() reads it to decide whether it must first take over
    // the path.
    _serving = bound == Bind::Bound;
    _thread = std::thread([this] { run(); });
    return _serving ? Start::Serving : Start::Waiting;
}

LocalMessageServer::Bind LocalMessageServer::bind()
{
    struct stat info {};
    // lstat does not follow links, so a symbolic link to a socket counts as something else.
    if (::lstat(_path.c_str(), &info) == 0) {
        if (!S_ISSOCK(info.st_mode)) {
            _error = "Something other than a socket is in the way: " + _path;
            return Bind::Failed;
        }
        // Connecting tests for a live server. ECONNREFUSED means that nobody listens behind the
        // file, ENOENT that it vanished meanwhile. Other errors, such as EAGAIN from a full queue,
        // leave the file alone, because a server may still own it.
        const int probe = connectLocalSocket(_path);
        if (probe >= 0) {
            ::close(probe);
            return Bind::InUse;
        }
        // Nobody answers: a process that ended left the file behind.
        if (errno != ECONNREFUSED && errno != ENOENT) {
            _error = systemError("Cannot probe the socket", _path);
            return Bind::Failed;
        }
        if (::unlink(_path.c_str()) != 0 && errno != ENOENT) {
            _error = systemError("Cannot remove the stale socket", _path);
            return Bind::Failed;
        }
    } else if (errno != ENOENT) {
        _error = systemError("Cannot examine", _path);
        return Bind::Failed;
    }

    struct sockaddr_un address;
    if (!localSocketAddress(_path, address)) {
        _error = "The socket path is too long: " + _path;
        return Bind::Failed;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        _error = systemError("Cannot create a socket for", _path);
        return Bind::Failed;
    }
    if (::bind(fd, reinterpret_cast<const struct sockaddr*>(&address), sizeof address) != 0) {
        // Taken first, as the calls below may change errno. InUse makes the thread try again
        // later, where Failed would end the attempt.
        const bool raced = errno == EADDRINUSE; // another process bound it just now
        _error = systemError("Cannot bind the socket", _path);
        ::close(fd);
        return raced ? Bind::InUse : Bind::Failed;
    }
    // The folder is the owner's alone; the file is made so as well, without
    // touching the process-wide file-creation mask other threads rely on.
    if (::chmod(_path.c_str(), 0600) != 0 || ::lstat(_path.c_str(), &info) != 0 || ::listen(fd, 16) != 0) {
        _error = systemError("Cannot listen on", _path);
        ::unlink(_path.c_str());
        ::close(fd);
        return Bind::Failed;
    }
    // The destructor compares this pair with the file then at the path, so that it does not remove
    // another server's socket.
    _device = info.st_dev;
    _inode = info.st_ino;
    _listener = fd;
    return Bind::Bound;
}

bool LocalMessageServer::waitForWork(int fd)
{
    struct pollfd fds[2] = {{_wake[0], POLLIN, 0}, {fd, POLLIN, 0}};
    const int count = fd >= 0 ? 2 : 1;
    // Without a listener the poll covers the wake-up pipe alone and returns after 50 ms, so that
    // run() tries bind() again; with one it waits without limit. The wake-up byte is not read, so
    // the pipe stays readable.
    const int ready = ::poll(fds, count, fd >= 0 ? -1 : takeoverIntervalMs);
    return !_stopping && !(ready > 0 && fds[0].revents != 0);
}

void LocalMessageServer::run()
{
    while (!_serving) {
        if (!waitForWork(-1))
            return;
        const Bind bound = bind();
        if (bound == Bind::Failed)
            return;
        _serving = bound == Bind::Bound;
    }
    while (waitForWork(_listener)) {
        const int connection = ::accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0)
            serve(connection);
    }
}

void LocalMessageServer::serve(int connection)
{
    setSocketTimeouts(connection, peerTimeoutMs);
    LocalReply reply = LocalReply::Refused;
    uid_t peer = 0;
    LocalMessage message;
    // The order matters: the peer's user is checked before any of its message is read.
    if (localPeerUser(connection, peer) && peer == _allowedUser && readLocalMessage(connection, message)) {
        try {
            // Further connections wait in the listen queue until the handler returns.
            reply = _handler(message);
        } catch (...) {
            // An exception that left the thread would end the whole process.
            reply = LocalReply::Refused;
        }
    }
    // LocalReply is one byte wide, so the enum itself can be sent.
    writeAllBytes(connection, &reply, 1);
    ::close(connection);
}

} // namespace Platform
