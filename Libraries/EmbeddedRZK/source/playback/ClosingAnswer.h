#pragma once

#include <string>

namespace Zida {

// A last short answer on a connection the server will not serve (busy,
// too slow, malformed), sent so that the client can read it: what the
// client sent is read and dropped first, since closing a connection with
// unread input resets it and can take the answer with it.
class ClosingAnswer {
public:
    // Answers and shuts the sending side of the socket; never blocks on a
    // client that reads nothing.
    static void send(int socket, const std::string& answer);
};

} // namespace Zida
