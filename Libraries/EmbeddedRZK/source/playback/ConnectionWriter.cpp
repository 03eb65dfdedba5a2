#include "playback/ConnectionWriter.h"

#include <Poco/Net/StreamSocket.h>
#include <Poco/Timestamp.h>

#include <algorithm>
#include <cerrno>

#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/time.h>

namespace Zida {

namespace {

// A blocked send returns after this long, so that the writer can decide
// whether to wait on.
const long waitStepMicroseconds = 250000;
// Bytes handed to one sendfile call.
const Poco::Int64 sendFileStep = 1 << 20;

void setSendTimeout(int fd, long microseconds)
{
    timeval timeout{};
    timeout.tv_sec = microseconds / 1000000;
    timeout.tv_usec = microseconds % 1000000;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

} // namespace

ConnectionWriter::ConnectionWriter(Poco::Net::StreamSocket& socket, KeepWaiting keepWaiting)
    : _fd(socket.impl()->sockfd())
    , _keepWaiting(std::move(keepWaiting))
{
    setSendTimeout(_fd, waitStepMicroseconds);
}

ConnectionWriter::~ConnectionWriter()
{
    setSendTimeout(_fd, 0);
}

template <class Send>
bool ConnectionWriter::transfer(Poco::Int64 length, Send send)
{
    Poco::Timestamp lastProgress;
    while (length > 0 && !_failed) {
        const ssize_t sent = send(length);
        if (sent > 0) {
            length -= sent;
            lastProgress.update();
            continue;
        }
        const bool interrupted = sent < 0 && errno == EINTR;
        const bool blocked = sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        if (interrupted || (blocked && _keepWaiting(Poco::Timespan(lastProgress.elapsed()))))
            continue;
        _failed = true;
    }
    return !_failed;
}

bool ConnectionWriter::write(const char* bytes, std::size_t length)
{
    const char* next = bytes;
    return transfer(static_cast<Poco::Int64>(length), [&](Poco::Int64 left) {
        const ssize_t sent = ::send(_fd, next, static_cast<std::size_t>(left), MSG_NOSIGNAL);
        if (sent > 0)
            next += sent;
        return sent;
    });
}

bool ConnectionWriter::sendFile(int descriptor, Poco::Int64 offset, Poco::Int64 length)
{
    off_t position = static_cast<off_t>(offset);
    return transfer(length, [&](Poco::Int64 left) -> ssize_t {
        const ssize_t sent =
            ::sendfile(_fd, descriptor, &position, static_cast<std::size_t>(std::min(left, sendFileStep)));
        // 0: the file ends before the bytes announced.
        if (sent == 0)
            errno = EIO;
        return sent;
    });
}

} // namespace Zida
