#pragma once

#include <Poco/Net/HTTPRequestHandlerFactory.h>

namespace Zida {

class PlaybackHTTPServer;

// A fresh request handler for every request of the playback server.
class PlaybackRequestHandlerFactory : public Poco::Net::HTTPRequestHandlerFactory {
public:
    using Ptr = Poco::SharedPtr<PlaybackRequestHandlerFactory>;

    explicit PlaybackRequestHandlerFactory(PlaybackHTTPServer* server) : _server(server) {}

    Poco::Net::HTTPRequestHandler* createRequestHandler(const Poco::Net::HTTPServerRequest& request) override;
    // Lets every connection made with this factory know that the server
    // stops; with abort, their sockets are shut down at once.
    void announceStop(bool abort) { serverStopped(this, abort); }

private:
    PlaybackHTTPServer* _server; // not owned
};

} // namespace Zida
