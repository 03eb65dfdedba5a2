#include "playback/PlaybackConnection.h"

#include "playback/ClosingAnswer.h"

#include <Poco/Net/StreamSocket.h>
#include <Poco/Thread.h>
#include <Poco/Timestamp.h>

#include <algorithm>
#include <vector>

#include <poll.h>
#include <sys/socket.h>

namespace Zida {

namespace {

// Heads of the player and the viewers are a few hundred bytes; one that
// fills this much is handed on whole-or-not and judged by the HTTP code.
const std::size_t peekLimit = 16384;
const long waitStepMilliseconds = 10;
// How often a connection waiting for its head looks whether the server stops.
const Poco::Timespan stopCheckInterval(0, 100000);
const std::string requestTimeout = "HTTP/1.1 408 Request Timeout\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";

} // namespace

PlaybackConnection::PlaybackConnection(const Poco::Net::StreamSocket& socket,
                                       Poco::Net::HTTPServerParams::Ptr params,
                                       Poco::Net::HTTPRequestHandlerFactory::Ptr factory,
                                       Poco::Timespan headDeadline, const std::atomic<bool>& stopping)
    : Poco::Net::HTTPServerConnection(socket, params, factory)
    , _headDeadline(headDeadline)
    , _stopping(stopping)
{
}

bool PlaybackConnection::holdsRequestHead(const char* bytes, std::size_t length)
{
    for (std::size_t i = 0; i + 1 < length; ++i) {
        if (bytes[i] != '\n')
            continue;
        if (bytes[i + 1] == '\n' || (bytes[i + 1] == '\r' && i + 2 < length && bytes[i + 2] == '\n'))
            return true;
    }
    return false;
}

void PlaybackConnection::run()
{
    if (!waitForRequestHead()) {
        if (!_stopping)
            ClosingAnswer::send(socket(), requestTimeout, 0);
        return;
    }
    Poco::Net::HTTPServerConnection::run();
}

// Looks at the arrived bytes without taking them, so that the HTTP code
// reads the head as it came. True once the head is whole, or when the
// client closed or sent more than a head can hold (the HTTP code answers
// those); false when the deadline passed or the server stops first.
bool PlaybackConnection::waitForRequestHead()
{
    const Poco::Timestamp start;
    std::vector<char> bytes(peekLimit);
    const int fd = socket().impl()->sockfd();
    for (;;) {
        const Poco::Timespan left = _headDeadline - Poco::Timespan(start.elapsed());
        if (left <= 0 || _stopping)
            return false;
        // poll(2) itself: the framework's poll makes an epoll set per call,
        // three more system calls on every request.
        pollfd readable{fd, POLLIN, 0};
        if (::poll(&readable, 1, static_cast<int>(std::min(left, stopCheckInterval).totalMilliseconds()) + 1) <= 0)
            continue;
        const ssize_t seen = ::recv(fd, bytes.data(), bytes.size(), MSG_PEEK | MSG_DONTWAIT);
        if (seen <= 0 || static_cast<std::size_t>(seen) == bytes.size()
            || holdsRequestHead(bytes.data(), static_cast<std::size_t>(seen)))
            return true;
        // Part of the head is there: poll would report it again at once, so
        // look again after a short pause.
        Poco::Thread::sleep(waitStepMilliseconds);
    }
}

} // namespace Zida
