/*
 * Settles which served item a viewer page's call is about, then reads or changes that item's
 * annotations or resume point, or describes a stream, and answers in JSON. handle() looks the item
 * up first and branches on the last path segment only once it has one. An annotation change runs
 * from the request body through readBody() and annotationOf() into Annotations; a resume change
 * runs from the query through applyResumeQuery() into a local Bookmark that is stored last. Errors
 * not caught here pass to PlaybackRequestHandler::handleRequest(), which answers 500 if no head is
 * out yet.
 */
#include "playback/PlaybackInterfaceRequests.h"

#include "item/Annotations.h"
#include "item/Bookmark.h"
#include "item/ContentItem.h"
#include "net/URI.h"
#include "playback/PlaybackHTTPServer.h"
#include "playback/PlaybackHTTPServerParams.h"
#include "playback/PlaybackRequestHandler.h"

#include <Poco/JSON/Object.h>
#include <Poco/JSON/Stringifier.h>
#include <Poco/Net/HTMLForm.h>
#include <Poco/NumberParser.h>
#include <Poco/Path.h>
#include <Poco/Timestamp.h>

#include <algorithm>
#include <sstream>
#include <vector>

namespace Zida {

namespace {

// An annotation is a few hundred bytes; anything far larger is refused
// before it is read into memory.
const std::streamsize maxBodySize = 1 << 20;

using Status = Poco::Net::HTTPResponse::HTTPStatus;

// How reading a body ended; handle() answers TooLarge with status 413 and TooSlow with 408.
enum class BodyRead { Whole, TooLarge, TooSlow };

// The body, which must arrive whole within the deadline however slowly it
// trickles in: a client must not hold a connection thread by sending a byte
// now and then.
BodyRead readBody(Poco::Net::HTTPServerRequest& request, std::string& body, const Poco::Timespan& deadline)
{
    const Poco::Timestamp start;
    std::vector<char> buffer(4096);
    std::streambuf* in = request.stream().rdbuf();
    // sgetc() waits until a byte is there but does not consume it, so the sgetn() below still
    // delivers that byte.
    while (in->sgetc() != std::char_traits<char>::eof()) {
        // Asks only for what is already buffered: a request for the full 4096 bytes would wait for
        // a slow client to fill them and put off the deadline check. The floor of 1 takes the byte
        // that sgetc() found even when in_avail() reports none.
        const std::streamsize buffered = std::max<std::streamsize>(1, in->in_avail());
        const std::streamsize got =
            in->sgetn(buffer.data(), std::min<std::streamsize>(buffered, static_cast<std::streamsize>(buffer.size())));
        body.append(buffer.data(), static_cast<std::size_t>(got));
        // Tested after the append, so the body can pass the limit by at most one 4096-byte piece
        // before it is refused; exactly 1048576 bytes are still accepted.
        if (static_cast<std::streamsize>(body.size()) > maxBodySize)
            return BodyRead::TooLarge;
        if (Poco::Timespan(start.elapsed()) > deadline)
            return BodyRead::TooSlow;
    }
    return BodyRead::Whole;
}

// The token is used as the path of the download address, and its extension picks the content type:
// "/a/film.mp4" gives "video/mp4", a token without an extension "text/plain".
std::string streamDescription(const std::string& token, unsigned short port)
{
    URI download;
    download.setScheme("http");
    download.setHost("127.0.0.1");
    download.setPort(port);
    download.setPath(token);
    const std::string extension = Poco::Path(token, Poco::Path::PATH_UNIX).getExtension();

    Poco::JSON::Object::Ptr bookInfo = new Poco::JSON::Object;
    bookInfo->set("fileName", "TODO Filename");
    bookInfo->set("length", 0);
    Poco::JSON::Object description;
    description.set("vornPlayer", true);
    description.set("downloadURL", download.toString());
    description.set("contentType", PlaybackRequestHandler::getMimeType(extension));
    description.set("errorMessage", "");
    description.set("bookInfo", bookInfo);
    std::ostringstream out;
    Poco::JSON::Stringifier::stringify(description, out, 0);
    return out.str();
}

} // namespace

Annotations::Annotation PlaybackInterfaceRequests::annotationOf(const std::string& body)
{
    Annotations::Annotation annotation = Annotations::strToStruct(body);
    // Unwraps one level only: {"json": "{\"id\": 7}"} yields the annotation {"id": 7}. The inner
    // text goes through the same parser, so its errors reach the caller in the same way.
    if (annotation.contains("json"))
        annotation = Annotations::strToStruct(annotation["json"].convert<std::string>());
    return annotation;
}

void PlaybackInterfaceRequests::applyResumeQuery(const Poco::Net::NameValueCollection& query, Bookmark& bookmark)
{
    // An absent field leaves the bookmark's value alone. The comma is the thousands separator, so
    // "1,234" reads as 1234. Fields are taken in turn: if "chapter" cannot be read, "position" has
    // already changed, so the caller must drop the bookmark after an exception.
    if (query.has("position"))
        bookmark.position = Poco::NumberParser::parse(query.get("position"), ',');
    if (query.has("chapter"))
        bookmark.chapter = Poco::NumberParser::parse(query.get("chapter"), ',');
    if (query.has("data"))
        bookmark.setDataFromString(query.get("data"));
}

std::string PlaybackInterfaceRequests::resumePoint(const Bookmark& bookmark)
{
    Poco::JSON::Object point;
    point.set("chapter", bookmark.chapter);
    point.set("data", bookmark.dataAsString());
    point.set("position", bookmark.position);
    std::ostringstream out;
    Poco::JSON::Stringifier::stringify(point, out, 0);
    return out.str();
}

void PlaybackInterfaceRequests::handle(Poco::Net::HTTPServerRequest& request,
                                       Poco::Net::HTTPServerResponse& response)
{
    const URI uri(request.getURI());
    Poco::Net::HTMLForm query;
    query.read(uri.getRawQuery());
    std::vector<std::string> segments;
    uri.getPathSegments(segments);
    const std::string fileName = segments.empty() ? std::string() : segments.back();

    Poco::SharedPtr<PlaybackHTTPServerParams> params;
    // Tries only the folders between the first segment and the file name: of
    // "/api2/X/annotations.json" just "X", of "/api2/annotations.json" none. Writing i + 1 <
    // size() instead of subtracting keeps an empty path from wrapping around.
    for (std::size_t i = 1; i + 1 < segments.size() && !params; ++i)
        params = _server.findRequestId(segments[i]);
    // An absent field reads as empty text, which must never count as a match, hence the test for
    // emptiness before the comparison.
    const std::string token = query.get("apiToken", std::string());
    if (!params && !token.empty() && token == _server.interfaceToken())
        params = _server.firstParams();
    if (!params) {
        PlaybackRequestHandler::sendErrorResponse(request, response, Status::HTTP_FORBIDDEN);
        return;
    }

    const std::string& method = request.getMethod();
    const bool reading = method == Poco::Net::HTTPRequest::HTTP_GET;
    if (fileName == "annotations.json") {
        Annotations annotations(params->_item);
        if (reading) {
            sendJSON(response, annotations.getStoredAsString());
            return;
        }
        // Decided before the body is read, so an unsupported method is answered without waiting
        // for its data.
        const bool known = method == Poco::Net::HTTPRequest::HTTP_POST ||
                           method == Poco::Net::HTTPRequest::HTTP_PUT ||
                           method == Poco::Net::HTTPRequest::HTTP_DELETE;
        if (!known) {
            PlaybackRequestHandler::sendErrorResponse(request, response, Status::HTTP_NOT_FOUND);
            return;
        }
        std::string body;
        const BodyRead read = readBody(request, body, _server.connectionLimits().requestHeadDeadline);
        if (read != BodyRead::Whole) {
            PlaybackRequestHandler::sendErrorResponse(
                request, response,
                read == BodyRead::TooLarge ? Status::HTTP_REQUESTENTITYTOOLARGE : Status::HTTP_REQUEST_TIMEOUT);
            return;
        }
        // A body that is no JSON object is the client's fault, not the server's.
        Annotations::Annotation annotation;
        // Covers the parsing alone; a Poco exception from create(), update() or remove() is not
        // reported as a bad request.
        try {
            annotation = annotationOf(body);
        } catch (const Poco::Exception&) {
            PlaybackRequestHandler::sendErrorResponse(request, response, Status::HTTP_BAD_REQUEST);
            return;
        }
        if (method == Poco::Net::HTTPRequest::HTTP_POST) {
            annotations.create(annotation);
            sendJSON(response, Annotations::toJSON(annotation));
        } else if (method == Poco::Net::HTTPRequest::HTTP_PUT) {
            annotations.update(annotation);
            sendJSON(response, "null");
        } else {
            annotations.remove(annotation);
            sendJSON(response, "null");
        }
    } else if (fileName == "stream_auth.json") {
        // The item found above only admits the call; the answer depends on the query's "Token" and
        // the server's port.
        sendJSON(response, streamDescription(query.get("Token", std::string()), _server.port()));
    } else if (fileName == "resumedata.json") {
        Bookmark bookmark = params->_item->getResumeBookmark();
        // Only a changing method stores: a page that merely embeds the
        // address must not move the user's resume point.
        const bool storing = !reading && method != Poco::Net::HTTPRequest::HTTP_HEAD;
        // A changing method without action=set is answered with the current resume point and
        // stores nothing.
        if (storing && query.get("action", std::string()) == "set") {
            try {
                applyResumeQuery(query, bookmark);
            } catch (const Poco::SyntaxException&) {
                PlaybackRequestHandler::sendErrorResponse(request, response, Status::HTTP_BAD_REQUEST);
                return;
            }
            // Reached only when every given field could be read, so a half-applied bookmark is
            // never stored. The answer below then shows the new values.
            params->_item->setResumeBookmark(bookmark);
        }
        sendJSON(response, resumePoint(bookmark));
    } else {
        PlaybackRequestHandler::sendErrorResponse(request, response, Status::HTTP_NOT_FOUND);
    }
}

void PlaybackInterfaceRequests::sendJSON(Poco::Net::HTTPServerResponse& response, const std::string& json)
{
    response.setStatusAndReason(Poco::Net::HTTPResponse::HTTP_OK);
    response.setContentType("application/json;charset=UTF-8");
    // The length counts bytes, not characters, and like the status and type it must be set before
    // send() writes the head.
    response.setContentLength(static_cast<std::streamsize>(json.size()));
    response.send() << json << std::flush;
}

} // namespace Zida
