#pragma once

#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Types.h>

#include <iosfwd>
#include <string>

namespace Poco {
class Mutex;
}

namespace Zida {

class PlaybackHTTPServer;
class PlaybackHTTPServerParams;
class PlaybackServerResponse;

// Answers one request of the playback server: interface calls below
// "/api2/", everything else content bytes of a served item, whole or as one
// byte range: bytes of a complete local file with sendfile, others copied
// in blocks of 16 KiB. Every failure before the head is sent becomes an
// error page; after it, the body simply ends.
class PlaybackRequestHandler {
public:
    explicit PlaybackRequestHandler(PlaybackHTTPServer* server) : _server(server) {}

    void handleRequest(Poco::Net::HTTPServerRequest& request, PlaybackServerResponse& response);

    // Copies count bytes of in from position on. A seekable source is
    // positioned before every block (other connections may share it, under
    // lock); another one is read forward, skipping to position first. False
    // when the source ran short, out failed or the server stopped.
    bool copyStreamData(std::istream& in, std::ostream& out, Poco::Int64 position, Poco::Mutex* lock,
                        Poco::Int64 count, bool seekable);

    static void sendErrorResponse(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response,
                                  Poco::Net::HTTPResponse::HTTPStatus status);
    // By exact (lower-case) extension; "text/plain" for any other.
    static std::string getMimeType(const std::string& extension);

private:
    void handleContentRequest(Poco::Net::HTTPServerRequest& request, PlaybackServerResponse& response);

    PlaybackHTTPServer* _server; // not owned
};

} // namespace Zida
