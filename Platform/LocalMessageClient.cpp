#include "Platform/LocalMessageClient.h"

#include <cerrno>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace Platform {

LocalReply sendLocalMessage(const std::string& path, const LocalMessage& message, int timeoutMs)
{
    std::string bytes;
    try {
        bytes = encodeLocalMessage(message);
    } catch (const std::length_error&) {
        return LocalReply::Refused;
    }
    const int socket = connectLocalSocket(path, timeoutMs);
    if (socket < 0)
        return errno == EAGAIN ? LocalReply::NotTaken : LocalReply::Unreachable;
    // Requests go only to a server of our own user.
    uid_t peer = 0;
    unsigned char answer = static_cast<unsigned char>(LocalReply::Unreachable);
    if (localPeerUser(socket, peer) && peer == ::geteuid()) {
        // A server that refuses answers before it has read everything and
        // closes, which can fail the rest of the write; its answer is there
        // all the same.
        const bool sent = writeAllBytes(socket, bytes.data(), bytes.size());
        const ssize_t received = ::recv(socket, &answer, 1, 0);
        const bool timedOut = received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        if (received != 1 || answer > static_cast<unsigned char>(LocalReply::NotExecuted))
            answer = static_cast<unsigned char>(LocalReply::Unreachable);
        // A server that is stopped or busy has the whole message in its
        // socket and reads it once it runs again: sent anew, it would be
        // carried out twice. One that closed without an answer ended
        // before it read it.
        if (sent && timedOut)
            answer = static_cast<unsigned char>(LocalReply::NoAnswer);
    }
    ::close(socket);
    return static_cast<LocalReply>(answer);
}

} // namespace Platform
