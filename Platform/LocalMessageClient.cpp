#include "Platform/LocalMessageClient.h"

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
    const int socket = connectLocalSocket(path);
    if (socket < 0)
        return LocalReply::Unreachable;
    setSocketTimeouts(socket, timeoutMs);
    // Requests go only to a server of our own user.
    uid_t peer = 0;
    unsigned char answer = static_cast<unsigned char>(LocalReply::Unreachable);
    if (localPeerUser(socket, peer) && peer == ::geteuid()) {
        // A server that refuses answers before it has read everything and
        // closes, which can fail the rest of the write; its answer is there
        // all the same.
        writeAllBytes(socket, bytes.data(), bytes.size());
        if (::recv(socket, &answer, 1, 0) != 1 || answer > static_cast<unsigned char>(LocalReply::NotExecuted))
            answer = static_cast<unsigned char>(LocalReply::Unreachable);
    }
    ::close(socket);
    return static_cast<LocalReply>(answer);
}

} // namespace Platform
