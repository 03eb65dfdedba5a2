#pragma once

#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Timespan.h>

#include <memory>

namespace Zida {

class AcceptedConnection;
class RequestBodyStream;

// A request of the playback server, read from the head its connection has
// sent whole: the framework's request type, so that the handlers read it
// as any HTTP request, without the framework's session around it. The
// addresses are only looked up when asked for.
class PlaybackServerRequest : public Poco::Net::HTTPServerRequest {
public:
    // bodyTimeout: how long a body read waits for the next bytes.
    PlaybackServerRequest(AcceptedConnection& connection, Poco::Net::HTTPServerResponse& response,
                          const Poco::Net::HTTPServerParams& params, Poco::Timespan bodyTimeout);
    ~PlaybackServerRequest() override;

    // Reads method, target, version and header fields from the connection's
    // head; false when the head is malformed.
    bool readHead();

    std::istream& stream() override;
    const Poco::Net::SocketAddress& clientAddress() const override;
    const Poco::Net::SocketAddress& serverAddress() const override;
    const Poco::Net::HTTPServerParams& serverParams() const override { return _params; }
    Poco::Net::HTTPServerResponse& response() const override { return _response; }
    bool secure() const override { return false; }

private:
    AcceptedConnection& _connection;
    Poco::Net::HTTPServerResponse& _response;
    const Poco::Net::HTTPServerParams& _params;
    Poco::Timespan _bodyTimeout;
    std::unique_ptr<RequestBodyStream> _body;
    mutable std::unique_ptr<Poco::Net::SocketAddress> _client;
    mutable std::unique_ptr<Poco::Net::SocketAddress> _server;
};

} // namespace Zida
