#pragma once

#include <Poco/Timestamp.h>

#include <cstddef>
#include <string>

namespace Zida {

// A connection the playback server accepted, and the bytes its client has
// sent so far: the request head, and whatever of a body came with it.
// Owns the socket and closes it.
class AcceptedConnection {
public:
    // Ended: the client closed, or sent more than a head of ours can be
    // and was answered 400.
    enum class Head { Partial, Whole, Ended };

    // Heads of the player and the viewers are a few hundred bytes.
    static const std::size_t maxHeadSize = 32768;

    // deadline: when the head must be whole.
    AcceptedConnection(int socket, const Poco::Timestamp& deadline);
    ~AcceptedConnection();
    AcceptedConnection(const AcceptedConnection&) = delete;
    AcceptedConnection& operator=(const AcceptedConnection&) = delete;

    int socket() const { return _socket; }
    const Poco::Timestamp& deadline() const { return _deadline; }

    // Takes what has arrived, without waiting; stops once the head is whole.
    Head readHead();
    // The head up to and including its empty line; then the body's first bytes.
    const std::string& bytes() const { return _bytes; }
    std::size_t headLength() const { return _headLength; }

    // Where the empty line that ends a request head ends; 0 when bytes hold
    // no whole head.
    static std::size_t headEnd(const char* bytes, std::size_t length);

private:
    int _socket;
    Poco::Timestamp _deadline;
    std::string _bytes;
    std::size_t _headLength = 0;
};

} // namespace Zida
