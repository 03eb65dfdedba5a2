#include "RawReplyServer.h"

#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>

namespace PrepTest {

RawReplyServer::RawReplyServer(const std::string& reply)
    : reply(reply)
    , socket(Poco::Net::SocketAddress("127.0.0.1", 0))
{
    thread.start(*this);
}

RawReplyServer::~RawReplyServer()
{
    // The loop looks at stopping between polls; the listening socket is
    // closed only after that, never under a poll of the server's thread.
    stopping = true;
    thread.join();
}

std::string RawReplyServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(socket.address().port()) + path;
}

void RawReplyServer::run()
{
    while (!stopping) {
        try {
            if (!socket.poll(Poco::Timespan(0, 100000), Poco::Net::Socket::SELECT_READ))
                continue;
            Poco::Net::StreamSocket connection = socket.acceptConnection();
            char request[4096];
            connection.setReceiveTimeout(Poco::Timespan(2, 0));
            connection.receiveBytes(request, sizeof request);
            connection.sendBytes(reply.data(), static_cast<int>(reply.size()));
            connection.shutdownSend();
            connection.close();
        } catch (const Poco::Exception&) {
            // a failed connection ends only itself
        }
    }
}

} // namespace PrepTest
