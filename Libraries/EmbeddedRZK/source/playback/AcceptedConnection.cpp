/*
 * Collects a client's bytes with non-blocking reads until the empty line that ends the request
 * head has come. The caller repeats readHead on the same object while it answers Partial; the
 * bytes add up across calls, and the head's length is set only when it answers Whole. The
 * destructor closes the socket, so whoever owns the object decides how long the connection lives.
 */
#include "playback/AcceptedConnection.h"

#include "playback/ClosingAnswer.h"

#include <algorithm>
#include <cerrno>

#include <sys/socket.h>
#include <unistd.h>

namespace Zida {

namespace {

const std::size_t readStep = 4096;
const std::string headTooLarge = "HTTP/1.1 400 Bad Request\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";

} // namespace

AcceptedConnection::AcceptedConnection(int socket, const Poco::Timestamp& deadline)
    : _socket(socket)
    , _deadline(deadline)
{
}

AcceptedConnection::~AcceptedConnection()
{
    ::close(_socket);
}

std::size_t AcceptedConnection::headEnd(const char* bytes, std::size_t length)
{
    // Bare LF and CR LF line ends both count: "a", LF, CR, LF gives 4, the index just past the
    // empty line.
    for (std::size_t i = 0; i + 1 < length; ++i) {
        if (bytes[i] != '\n')
            continue;
        if (bytes[i + 1] == '\n')
            return i + 2;
        if (bytes[i + 1] == '\r' && i + 2 < length && bytes[i + 2] == '\n')
            return i + 3;
    }
    return 0;
}

AcceptedConnection::Head AcceptedConnection::readHead()
{
    for (;;) {
        const std::size_t had = _bytes.size();
        _bytes.resize(had + readStep);
        const ssize_t got = ::recv(_socket, &_bytes[had], readStep, MSG_DONTWAIT);
        _bytes.resize(had + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
        if (got == 0)
            return Head::Ended;
        if (got < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? Head::Partial : Head::Ended;
        // The empty line may begin in what came before.
        const std::size_t from = had > 3 ? had - 3 : 0;
        const std::size_t end = headEnd(_bytes.data() + from, _bytes.size() - from);
        if (end > 0) {
            _headLength = from + end;
            return Head::Whole;
        }
        if (_bytes.size() > maxHeadSize) {
            ClosingAnswer::send(_socket, headTooLarge);
            return Head::Ended;
        }
        // A short read means nothing more was waiting, so another recv is spared; a full 4096
        // bytes may have more behind them.
        if (static_cast<std::size_t>(got) < readStep)
            return Head::Partial;
    }
}

} // namespace Zida
