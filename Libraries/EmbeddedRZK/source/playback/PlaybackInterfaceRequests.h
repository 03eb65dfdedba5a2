#pragma once

#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>

#include <string>

namespace Zida {

class PlaybackHTTPServer;

// The small JSON calls that the viewer pages make below "/api2/", chosen by
// the file name of the path: "annotations.json", "stream_auth.json" and
// "resumedata.json". Any page on the machine can send requests here, so a
// call must name a served item: a folder of its path is that item's
// request id, or its query field "apiToken" is the server's token of this
// run (which only our viewer pages are given), for the first served item.
// Reads answer GET; changes need POST, PUT or DELETE.
class PlaybackInterfaceRequests {
public:
    explicit PlaybackInterfaceRequests(PlaybackHTTPServer& server) : _server(server) {}

    void handle(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response);

private:
    void sendJSON(Poco::Net::HTTPServerResponse& response, const std::string& json);

    PlaybackHTTPServer& _server;
};

} // namespace Zida
