#pragma once

#include <Poco/Timespan.h>
#include <Poco/Types.h>

#include <cstddef>
#include <functional>
#include <string>

namespace Zida {

// Writes a response straight onto a connection's socket: whole blocks in
// one send call, or file bytes with sendfile, instead of the framework's
// 4 KiB body stream. A response head is held back and goes out with the
// first body bytes (in the same call where they are few), so that a small
// answer costs one system call. A peer that takes nothing for a while (a
// paused player) is waited for in short steps for as long as keepWaiting
// agrees, given how long the peer has taken nothing; then, or when the
// peer went away, the writer fails and stays failed.
class ConnectionWriter {
public:
    using KeepWaiting = std::function<bool(const Poco::Timespan& stalled)>;

    // socket: a blocking connected socket with the writer's send time-out,
    // not owned.
    ConnectionWriter(int socket, KeepWaiting keepWaiting);
    ConnectionWriter(const ConnectionWriter&) = delete;
    ConnectionWriter& operator=(const ConnectionWriter&) = delete;

    // Bytes that go out ahead of the next write, sendFile or flush.
    void hold(const std::string& head);
    bool write(const char* bytes, std::size_t length);
    // length bytes of the open file from offset on; fails when the file
    // ends before them.
    bool sendFile(int descriptor, Poco::Int64 offset, Poco::Int64 length);
    // Sends what is held.
    bool flush();
    // Small writes go out at once instead of waiting for the peer's
    // acknowledgement of earlier ones: for bodies written block by block.
    void sendPromptly();
    bool failed() const { return _failed; }

    // Gives the socket the send time-out after which a blocked send
    // returns, so that the writer can decide whether to wait on. Sockets
    // accepted from a listening socket inherit it.
    static void setSendTimeout(int socket);

private:
    template <class Send>
    bool transfer(Poco::Int64 length, Send send);
    bool send(const char* bytes, std::size_t length, int flags);
    bool sendHeld(int flags);

    int _fd;
    KeepWaiting _keepWaiting;
    std::string _held;
    bool _failed = false;
};

} // namespace Zida
