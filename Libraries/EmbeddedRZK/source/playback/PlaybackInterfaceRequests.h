#pragma once

#include "item/Annotations.h"

#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>

#include <string>

namespace Zida {

class Bookmark;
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

    // The annotation of a request body; a body whose member "json" holds the
    // annotation as text stands for that annotation. Throws the JSON
    // library's errors for a body that is no object.
    static Annotations::Annotation annotationOf(const std::string& body);
    // Takes "position", "chapter" and "data" of a resume request's query
    // into the bookmark; Poco::SyntaxException for a number it cannot read.
    static void applyResumeQuery(const Poco::Net::NameValueCollection& query, Bookmark& bookmark);
    // The answer of "resumedata.json": chapter, data and position.
    static std::string resumePoint(const Bookmark& bookmark);

private:
    void sendJSON(Poco::Net::HTTPServerResponse& response, const std::string& json);

    PlaybackHTTPServer& _server;
};

} // namespace Zida
