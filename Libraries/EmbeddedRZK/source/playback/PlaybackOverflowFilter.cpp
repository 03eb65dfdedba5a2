/*
 * Lets a new connection through while the server's queue is below _maxQueued, and otherwise
 * answers it with a fixed 503 and refuses it.
 */
#include "playback/PlaybackOverflowFilter.h"

#include "playback/ClosingAnswer.h"

namespace Zida {

namespace {

const std::string serviceUnavailable = "HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\nRetry-After: 1\r\n"
                                       "Content-Length: 0\r\n\r\n";
// How long the accepting thread waits for a refused client's request.
const Poco::Timespan requestWait(0, 50000);

} // namespace

PlaybackOverflowFilter::PlaybackOverflowFilter(const Poco::Net::TCPServer& server, int maxQueued)
    : _server(server)
    , _maxQueued(maxQueued)
{
}

bool PlaybackOverflowFilter::accept(const Poco::Net::StreamSocket& socket)
{
    // With _maxQueued at 2, counts of 0 and 1 pass; 2 is refused.
    if (_server.queuedConnections() < _maxQueued)
        return true;
    ClosingAnswer::send(socket, serviceUnavailable, requestWait);
    return false;
}

} // namespace Zida
