/*
 * Listens on a loopback port the system picks and holds the connections it accepts open without
 * reading them.
 */
#include "HungService.h"

#include "support/Polling.h"

namespace VornJourney {

HungService::HungService() : m_listener(Poco::Net::SocketAddress("127.0.0.1", 0)) {}

std::map<std::string, std::string> HungService::environment() const
{
    const std::string root = "http://127.0.0.1:" + std::to_string(m_listener.address().port());
    return {{"VORN_CONTENT_URL", root + "/api2/"}, {"VORN_TOKEN_URL", root + "/Token"}};
}

bool HungService::waitForCall(int seconds)
{
    if (!VornTest::waitUntil([&] { return m_listener.poll(Poco::Timespan(0), Poco::Net::Socket::SELECT_READ); },
                             seconds))
        return false;
    // Kept because dropping the last reference to the socket would close it and end the client's
    // wait early.
    m_calls.push_back(m_listener.acceptConnection());
    return true;
}

} // namespace VornJourney
