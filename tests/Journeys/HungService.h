#pragma once

// A service that takes connections and never answers: a listener on
// loopback whose connections are accepted and left unread, as a service
// host that hangs leaves them. A client's call then waits for its reply
// until its own timeout.

#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/StreamSocket.h>

#include <map>
#include <string>
#include <vector>

namespace VornJourney {

class HungService {
public:
    HungService();

    // VORN_CONTENT_URL and VORN_TOKEN_URL at this service, for the program.
    std::map<std::string, std::string> environment() const;
    // Waits until a client has connected and takes the connection; false
    // when none came within the seconds.
    bool waitForCall(int seconds = 60);

private:
    Poco::Net::ServerSocket m_listener;
    std::vector<Poco::Net::StreamSocket> m_calls;
};

} // namespace VornJourney
