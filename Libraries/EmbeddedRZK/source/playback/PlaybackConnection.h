#pragma once

#include <Poco/Net/HTTPServerConnection.h>
#include <Poco/Timespan.h>

#include <atomic>

namespace Zida {

// One connection of the playback server. Its request head must arrive
// whole within a deadline (a local player sends it at once), however
// slowly it trickles in: a client that sends a header line now and then
// cannot keep a connection thread for longer. Late heads are answered 408.
// The rest is the framework's HTTP connection.
class PlaybackConnection : public Poco::Net::HTTPServerConnection {
public:
    // stopping: set when the server stops; a connection still waiting for
    // its head then ends without an answer.
    PlaybackConnection(const Poco::Net::StreamSocket& socket, Poco::Net::HTTPServerParams::Ptr params,
                       Poco::Net::HTTPRequestHandlerFactory::Ptr factory, Poco::Timespan headDeadline,
                       const std::atomic<bool>& stopping);

    void run() override;

    // Whether bytes holds a whole request head (up to its empty line).
    static bool holdsRequestHead(const char* bytes, std::size_t length);

private:
    bool waitForRequestHead();

    Poco::Timespan _headDeadline;
    const std::atomic<bool>& _stopping;
};

} // namespace Zida
