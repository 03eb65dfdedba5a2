#pragma once

#include <Poco/Net/HTTPServerResponse.h>

#include <memory>

namespace Zida {

class ConnectionWriter;
class SocketSendStream;

// A response of the playback server: the framework's response type, written
// through the connection's writer. send holds the head back until the body
// (or the end of the exchange) sends it, and returns an unbuffered stream
// onto the connection.
class PlaybackServerResponse : public Poco::Net::HTTPServerResponse {
public:
    explicit PlaybackServerResponse(ConnectionWriter& writer);
    ~PlaybackServerResponse() override;

    void sendContinue() override;
    std::ostream& send() override;
    void sendFile(const std::string& path, const std::string& mediaType) override;
    void sendBuffer(const void* buffer, std::size_t length) override;
    void redirect(const std::string& uri, HTTPStatus status = HTTP_FOUND) override;
    void requireAuthentication(const std::string& realm) override;
    bool sent() const override { return _body != nullptr; }

    // The connection, for bodies written straight onto it.
    ConnectionWriter& writer() { return _writer; }

private:
    ConnectionWriter& _writer;
    std::unique_ptr<SocketSendStream> _body;
};

} // namespace Zida
