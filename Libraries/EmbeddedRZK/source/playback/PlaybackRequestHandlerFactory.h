#pragma once

#include <Poco/Net/HTTPRequestHandlerFactory.h>

namespace Zida {

class PlaybackHTTPServer;

// A fresh request handler for every request of the playback server.
class PlaybackRequestHandlerFactory : public Poco::Net::HTTPRequestHandlerFactory {
public:
    explicit PlaybackRequestHandlerFactory(PlaybackHTTPServer* server) : _server(server) {}

    Poco::Net::HTTPRequestHandler* createRequestHandler(const Poco::Net::HTTPServerRequest& request) override;

private:
    PlaybackHTTPServer* _server; // not owned
};

} // namespace Zida
