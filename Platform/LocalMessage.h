#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

struct sockaddr_un;

// One request between two processes of this program over a local
// (Unix-domain) socket, one request per connection: a topic, a format code
// and the data. The sender writes
//   "VPM1", topic size, format, data size (each 32 bits, big-endian),
//   the topic bytes, the data bytes
// and the receiver answers with one byte (LocalReply).
namespace Platform {

struct LocalMessage {
    std::string topic;
    std::uint32_t format = 0;
    std::string data;
};

enum class LocalReply : unsigned char {
    Refused = 0,     // wrong peer, unknown topic, malformed or oversized message
    Executed = 1,    // the receiver took the request
    NotExecuted = 2, // the topic is known but the request was turned down
    Unreachable = 3, // sender only: no server answered
    NoAnswer = 4,    // sender only: the whole message went out but its answer did
                     // not come in time; the server holds it and may still carry
                     // it out, so it must not be sent again
    NotTaken = 5     // sender only: a server is there but took no connection in
                     // time (stopped or wedged, its queue of connections full);
                     // the message was not sent
};

// Limits the receiver enforces before it reads the rest of a message.
constexpr std::size_t maxLocalTopicSize = 64;
constexpr std::size_t maxLocalDataSize = 64 * 1024;

// The message as the sender writes it; throws std::length_error when the
// topic or the data exceed the limits.
std::string encodeLocalMessage(const LocalMessage& message);

// Reads one message from a connected socket (whose receive timeout bounds a
// silent peer); false for anything but a well-formed message within the
// limits, of which nothing beyond the oversized header is read.
bool readLocalMessage(int socket, LocalMessage& message);

// Writes every byte; false when the peer went away or the send timed out.
bool writeAllBytes(int socket, const void* bytes, std::size_t size);

// The user id of the process at the other end of a connected local socket
// (SO_PEERCRED); false when the system cannot tell.
bool localPeerUser(int socket, uid_t& user);

// A new stream socket connected to the local socket file at the path
// (close-on-exec), its send and receive timeouts set to the timeout; -1 with
// errno set when that fails (ENAMETOOLONG for a path the socket address
// cannot hold, EAGAIN when the server took no connection within the timeout).
int connectLocalSocket(const std::string& path, int timeoutMs = 5000);

// The socket address of a path; false when the path is too long for it.
bool localSocketAddress(const std::string& path, struct sockaddr_un& address);

// Sets the receive and send timeouts of a socket.
void setSocketTimeouts(int socket, int milliseconds);

} // namespace Platform
