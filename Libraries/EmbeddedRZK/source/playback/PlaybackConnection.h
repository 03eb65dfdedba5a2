#pragma once

#include <Poco/Net/HTTPServerParams.h>

namespace Zida {

class AcceptedConnection;
class PlaybackHTTPServer;

// Serves one connection of the playback server whose request head has come
// whole: reads the head (400 when it is malformed; 411 for a body sent in
// chunks, which no client of ours sends), lets the request handler answer,
// and sends what the answer still holds back. One request per connection.
class PlaybackConnection {
public:
    static void serve(AcceptedConnection& connection, PlaybackHTTPServer& server,
                      const Poco::Net::HTTPServerParams& params);
};

} // namespace Zida
