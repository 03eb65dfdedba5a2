/*
 * Presents a connection whose head is already buffered as a Poco server request. readHead() must
 * succeed first, because stream() chooses the body's length from the method and headers it parsed.
 * The body stream and both addresses are created on first use and then kept.
 */
#include "playback/PlaybackServerRequest.h"

#include "playback/AcceptedConnection.h"
#include "playback/RequestBodyStream.h"
#include "playback/RequestHeadCheck.h"

#include <Poco/MemoryStream.h>
#include <Poco/Net/NetException.h>

#include <string_view>

#include <sys/socket.h>

namespace Zida {

namespace {

using AddressOf = int (*)(int, sockaddr*, socklen_t*);

Poco::Net::SocketAddress* addressOf(int socket, AddressOf lookUp)
{
    // sockaddr_storage has room for IPv4 and IPv6 alike; the lookup replaces length with the size
    // really used.
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (lookUp(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw Poco::Net::NetException("The connection has no address");
    return new Poco::Net::SocketAddress(reinterpret_cast<const sockaddr*>(&address), length);
}

} // namespace

PlaybackServerRequest::PlaybackServerRequest(AcceptedConnection& connection, Poco::Net::HTTPServerResponse& response,
                                             const Poco::Net::HTTPServerParams& params, Poco::Timespan bodyTimeout)
    : _connection(connection)
    , _response(response)
    , _params(params)
    , _bodyTimeout(bodyTimeout)
{
}

PlaybackServerRequest::~PlaybackServerRequest() = default;

bool PlaybackServerRequest::readHead()
{
    // The raw request line is checked first, as the parser below reports only what it cannot read
    // at all.
    if (!RequestHeadCheck::requestLineWellFormed(std::string_view(_connection.bytes()).substr(0, _connection.headLength())))
        return false;
    Poco::MemoryInputStream head(_connection.bytes().data(), _connection.headLength());
    try {
        read(head);
    } catch (const Poco::Exception&) {
        return false;
    }
    return true;
}

std::istream& PlaybackServerRequest::stream()
{
    if (!_body) {
        // As the framework reads bodies: by their length; none for GET,
        // HEAD and DELETE without one; else until the client closes.
        const std::string& method = getMethod();
        // Stands for a body of unknown length that lasts until the client closes.
        Poco::Int64 length = -1;
        if (hasContentLength())
            length = getContentLength64();
        else if (method == HTTP_GET || method == HTTP_HEAD || method == HTTP_DELETE)
            length = 0;
        // Bytes received behind the head belong to the body and must be read before the socket:
        // with 512 bytes buffered and a head of 300, the stream starts with the remaining 212.
        _body.reset(new RequestBodyStream(_connection.socket(), _connection.bytes().substr(_connection.headLength()),
                                          length, _bodyTimeout));
    }
    return *_body;
}

const Poco::Net::SocketAddress& PlaybackServerRequest::clientAddress() const
{
    if (!_client)
        _client.reset(addressOf(_connection.socket(), ::getpeername));
    return *_client;
}

const Poco::Net::SocketAddress& PlaybackServerRequest::serverAddress() const
{
    if (!_server)
        _server.reset(addressOf(_connection.socket(), ::getsockname));
    return *_server;
}

} // namespace Zida
