#pragma once

#include <Poco/Timespan.h>

#include <string>

namespace Poco {
namespace Net {
class StreamSocket;
}
} // namespace Poco

namespace Zida {

// A last short answer on a connection the server will not serve (busy,
// too slow), sent so that the client can read it: what the client sent is
// read and dropped first, since closing a connection with unread input
// resets it and can take the answer with it.
class ClosingAnswer {
public:
    // Waits up to requestWait for the client's request, then answers and
    // shuts the sending side; never blocks on a client that reads nothing.
    static void send(const Poco::Net::StreamSocket& socket, const std::string& answer, Poco::Timespan requestWait);
};

} // namespace Zida
