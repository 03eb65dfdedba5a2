/*
 * Feeds a request body to readers of a std::istream through a buffer of 4096 bytes. Each time the
 * buffer runs empty, underflow refills it from the bytes that arrived with the head, and from the
 * socket once those are used up. The count of bytes still due caps every refill, so bytes beyond
 * the announced length are not handed out.
 */
#include "playback/RequestBodyStream.h"

#include <Poco/Exception.h>

#include <algorithm>
#include <cerrno>

#include <poll.h>
#include <sys/socket.h>

namespace Zida {

namespace {

const std::size_t bufferSize = 4096;

} // namespace

RequestBodyStream::RequestBodyStream(int socket, std::string arrived, Poco::Int64 length, Poco::Timespan timeout)
    : std::istream(nullptr)
    , _buf(socket, std::move(arrived), length, timeout)
{
    // The base is built before _buf exists, so it starts with no buffer; init attaches the
    // finished one and clears the bad state.
    init(&_buf);
}

RequestBodyStream::~RequestBodyStream() = default;

RequestBodyStream::Buf::Buf(int socket, std::string arrived, Poco::Int64 length, Poco::Timespan timeout)
    : _socket(socket)
    , _arrived(std::move(arrived))
    , _left(length)
    , _timeout(timeout)
    , _buffer(bufferSize)
{
}

RequestBodyStream::Buf::int_type RequestBodyStream::Buf::underflow()
{
    if (_left == 0)
        return traits_type::eof();
    std::size_t most = _buffer.size();
    // With 10 bytes due and 6 arrived, the first refill gives 6 and the next asks the socket for
    // at most 4. A negative count means no known length and stays unchanged.
    if (_left > 0)
        most = static_cast<std::size_t>(std::min<Poco::Int64>(_left, static_cast<Poco::Int64>(most)));
    std::size_t got = 0;
    if (!_arrived.empty()) {
        got = std::min(most, _arrived.size());
        std::copy(_arrived.begin(), _arrived.begin() + static_cast<std::ptrdiff_t>(got), _buffer.begin());
        _arrived.erase(0, got);
    } else {
        got = receive(_buffer.data(), most);
    }
    if (got == 0) {
        // Makes the end lasting: later calls return eof without touching the socket again.
        _left = 0;
        return traits_type::eof();
    }
    if (_left > 0)
        _left -= static_cast<Poco::Int64>(got);
    setg(_buffer.data(), _buffer.data(), _buffer.data() + got);
    return traits_type::to_int_type(_buffer[0]);
}

// 0 when the client closed or the connection broke.
std::size_t RequestBodyStream::Buf::receive(char* into, std::size_t most)
{
    // Each turn waits with the full time-out again, so it limits the gap between bytes and not the
    // whole body.
    for (;;) {
        pollfd readable{_socket, POLLIN, 0};
        const int ready = ::poll(&readable, 1, static_cast<int>(_timeout.totalMilliseconds()));
        if (ready == 0)
            throw Poco::TimeoutException("The request body does not come");
        if (ready < 0 && errno == EINTR)
            continue;
        // Readiness from poll is no promise; MSG_DONTWAIT turns a false alarm into another wait
        // under the time-out instead of a blocked read.
        const ssize_t got = ::recv(_socket, into, most, MSG_DONTWAIT);
        if (got > 0)
            return static_cast<std::size_t>(got);
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;
        return 0;
    }
}

} // namespace Zida
