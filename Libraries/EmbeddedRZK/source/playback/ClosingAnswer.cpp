/*
 * Empties the socket's input, sends the answer, shuts the sending side and empties the input
 * again, all without waiting for the client.
 */
#include "playback/ClosingAnswer.h"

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

void ClosingAnswer::send(int socket, const std::string& answer)
{
    drain(socket);
    ::send(socket, answer.data(), answer.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    ::shutdown(socket, SHUT_WR);
    drain(socket);
}

} // namespace Zida
