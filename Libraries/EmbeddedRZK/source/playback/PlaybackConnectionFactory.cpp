/*
 * Gives each connection it makes the same parameters, handler factory, head deadline and stop
 * flag, so that one call can stop them together.
 */
#include "playback/PlaybackConnectionFactory.h"

#include "playback/PlaybackConnection.h"

namespace Zida {

PlaybackConnectionFactory::PlaybackConnectionFactory(Poco::Net::HTTPServerParams::Ptr params,
                                                     PlaybackRequestHandlerFactory::Ptr handlers,
                                                     Poco::Timespan headDeadline)
    : _params(params)
    , _handlers(handlers)
    , _headDeadline(headDeadline)
{
}

Poco::Net::TCPServerConnection* PlaybackConnectionFactory::createConnection(const Poco::Net::StreamSocket& socket)
{
    return new PlaybackConnection(socket, _params, _handlers, _headDeadline, _stopping);
}

void PlaybackConnectionFactory::stopConnections()
{
    // Nothing in this class clears the flag again, so a factory that has been stopped stays
    // stopped.
    _stopping = true;
    _handlers->announceStop(true);
}

} // namespace Zida
