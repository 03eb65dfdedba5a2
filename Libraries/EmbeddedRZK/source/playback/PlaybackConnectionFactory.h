#pragma once

#include "playback/PlaybackRequestHandlerFactory.h"

#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/TCPServerConnectionFactory.h>
#include <Poco/Timespan.h>

#include <atomic>

namespace Zida {

// Makes the playback server's connections: HTTP connections whose request
// heads have a deadline, answered by the playback request handlers.
class PlaybackConnectionFactory : public Poco::Net::TCPServerConnectionFactory {
public:
    PlaybackConnectionFactory(Poco::Net::HTTPServerParams::Ptr params, PlaybackRequestHandlerFactory::Ptr handlers,
                              Poco::Timespan headDeadline);

    Poco::Net::TCPServerConnection* createConnection(const Poco::Net::StreamSocket& socket) override;
    // Tells every open connection that the server stops (aborting them).
    void stopConnections();

private:
    Poco::Net::HTTPServerParams::Ptr _params;
    PlaybackRequestHandlerFactory::Ptr _handlers;
    Poco::Timespan _headDeadline;
    std::atomic<bool> _stopping{false};
};

} // namespace Zida
