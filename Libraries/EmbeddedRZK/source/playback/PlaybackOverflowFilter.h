#pragma once

#include <Poco/Net/TCPServer.h>

namespace Zida {

// Turns away connections that find every connection thread busy and the
// queue full with a short "503 Service Unavailable", instead of the bare
// close the framework would give them, so that a client can tell a busy
// server from a broken one. Runs on the server's accepting thread.
class PlaybackOverflowFilter : public Poco::Net::TCPServerConnectionFilter {
public:
    PlaybackOverflowFilter(const Poco::Net::TCPServer& server, int maxQueued);

    bool accept(const Poco::Net::StreamSocket& socket) override;

private:

    const Poco::Net::TCPServer& _server;
    const int _maxQueued;
};

} // namespace Zida
