/*
 * Both ways of sending, from memory and from a file, run through transfer, which repeats a send
 * until the length is used up, keepWaiting declines or an error comes. Held bytes leave first,
 * because write and sendFile call sendHeld before sending their own data. Once _failed is set
 * transfer sends nothing more, so a caller may check just the last result.
 */
#include "playback/ConnectionWriter.h"

#include <Poco/Timestamp.h>

#include <algorithm>
#include <cerrno>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/time.h>

namespace Zida {

namespace {

const long waitStepMicroseconds = 250000;
// Bytes handed to one sendfile call.
const Poco::Int64 sendFileStep = 1 << 20;
// Body bytes this few are copied behind a held head and sent with it.
const std::size_t joinedBodyLimit = 16384;

} // namespace

ConnectionWriter::ConnectionWriter(int socket, KeepWaiting keepWaiting)
    : _fd(socket)
    , _keepWaiting(std::move(keepWaiting))
{
}

void ConnectionWriter::setSendTimeout(int socket)
{
    // 250000 microseconds split into 0 s and 250000 us, since tv_usec must stay below one million.
    timeval timeout{};
    timeout.tv_sec = waitStepMicroseconds / 1000000;
    timeout.tv_usec = waitStepMicroseconds % 1000000;
    ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

template <class Send>
bool ConnectionWriter::transfer(Poco::Int64 length, Send send)
{
    // Restarted by each successful send, so keepWaiting is told the length of the current stall,
    // not of the whole transfer; EINTR retries without asking it.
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

bool ConnectionWriter::send(const char* bytes, std::size_t length, int flags)
{
    const char* next = bytes;
    return transfer(static_cast<Poco::Int64>(length), [&](Poco::Int64 left) {
        const ssize_t sent = ::send(_fd, next, static_cast<std::size_t>(left), flags | MSG_NOSIGNAL);
        if (sent > 0)
            next += sent;
        return sent;
    });
}

void ConnectionWriter::hold(const std::string& head)
{
    _held += head;
}

bool ConnectionWriter::sendHeld(int flags)
{
    if (_held.empty())
        return !_failed;
    // Emptied before sending, so that a failed send never leaves the head to go out twice.
    std::string held;
    held.swap(_held);
    return send(held.data(), held.size(), flags);
}

bool ConnectionWriter::flush()
{
    return sendHeld(0);
}

bool ConnectionWriter::write(const char* bytes, std::size_t length)
{
    // Copying at most 16384 bytes lets head and body share one send; a larger body is sent from
    // the caller's buffer.
    if (!_held.empty() && length <= joinedBodyLimit) {
        _held.append(bytes, length);
        return sendHeld(0);
    }
    // MSG_MORE: the head waits for the body's first bytes to fill its packet.
    return sendHeld(MSG_MORE) && send(bytes, length, 0);
}

bool ConnectionWriter::sendFile(int descriptor, Poco::Int64 offset, Poco::Int64 length)
{
    if (!sendHeld(MSG_MORE))
        return false;
    off_t position = static_cast<off_t>(offset);
    return transfer(length, [&](Poco::Int64 left) -> ssize_t {
        // sendfile moves position on by what it sent, so the next round goes on from there. A
        // result of 0 makes transfer fail instead of looping.
        const ssize_t sent =
            ::sendfile(_fd, descriptor, &position, static_cast<std::size_t>(std::min(left, sendFileStep)));
        // 0: the file ends before the bytes announced.
        if (sent == 0)
            errno = EIO;
        return sent;
    });
}

void ConnectionWriter::sendPromptly()
{
    const int on = 1;
    ::setsockopt(_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

} // namespace Zida
