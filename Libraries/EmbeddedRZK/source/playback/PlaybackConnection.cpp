/*
 * Answers the single request of a connection: the head is parsed and checked step by step, and the
 * first check that fails sends one of the fixed answers below and ends the call. Only a request
 * that passes them all reaches the handler, whose answer goes through the response into the
 * writer.
 */
#include "playback/PlaybackConnection.h"

#include "playback/AcceptedConnection.h"
#include "playback/ClosingAnswer.h"
#include "playback/ConnectionWriter.h"
#include "playback/HTTPVersionField.h"
#include "playback/PlaybackHTTPServer.h"
#include "playback/PlaybackRequestHandler.h"
#include "playback/PlaybackServerRequest.h"
#include "playback/PlaybackServerResponse.h"
#include "playback/RequestHeadCheck.h"

#include <Poco/Timestamp.h>

#include <string>

namespace Zida {

namespace {

const std::string badRequest = "HTTP/1.1 400 Bad Request\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
const std::string versionNotSupported =
    "HTTP/1.1 505 HTTP Version Not Supported\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
const std::string lengthRequired = "HTTP/1.1 411 Length Required\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";

} // namespace

void PlaybackConnection::serve(AcceptedConnection& connection, PlaybackHTTPServer& server,
                               const Poco::Net::HTTPServerParams& params)
{
    // The server is captured by reference and asked during a stall, so it must outlive this call;
    // once it stops running it answers false.
    ConnectionWriter writer(connection.socket(),
                            [&server](const Poco::Timespan& stalled) { return server.keepsWaitingForReader(stalled); });
    PlaybackServerResponse response(writer);
    // With parameters from createServerParams, this time-out is the request head deadline.
    PlaybackServerRequest request(connection, response, params, params.getTimeout());
    if (!request.readHead() || !RequestHeadCheck::acceptable(request)) {
        ClosingAnswer::send(connection.socket(), badRequest);
        return;
    }
    if (!HTTPVersionField(request.getVersion()).supported()) {
        ClosingAnswer::send(connection.socket(), versionNotSupported);
        return;
    }
    if (request.getChunkedTransferEncoding()) {
        ClosingAnswer::send(connection.socket(), lengthRequired);
        return;
    }
    response.setDate(Poco::Timestamp());
    response.setVersion(Poco::Net::HTTPMessage::HTTP_1_1);
    response.setKeepAlive(false);
    // Comes after every refusal, so a client waiting to send its body is not told to go on with a
    // request that is turned down.
    if (request.getExpectContinue())
        response.sendContinue();
    PlaybackRequestHandler(&server).handleRequest(request, response);
    writer.flush();
}

} // namespace Zida
