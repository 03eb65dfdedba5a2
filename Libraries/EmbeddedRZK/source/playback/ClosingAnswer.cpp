#include "playback/ClosingAnswer.h"

#include <Poco/Net/StreamSocket.h>

#include <sys/socket.h>

namespace Zida {

namespace {

void drain(int fd)
{
    char bytes[4096];
    while (::recv(fd, bytes, sizeof bytes, MSG_DONTWAIT) > 0) {
    }
}

} // namespace

void ClosingAnswer::send(const Poco::Net::StreamSocket& socket, const std::string& answer, Poco::Timespan requestWait)
{
    Poco::Net::StreamSocket client(socket);
    try {
        const int fd = client.impl()->sockfd();
        if (requestWait > 0)
            client.poll(requestWait, Poco::Net::Socket::SELECT_READ);
        drain(fd);
        ::send(fd, answer.data(), answer.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        client.shutdownSend();
        drain(fd);
    } catch (const Poco::Exception&) {
        // The client is gone already.
    }
}

} // namespace Zida
