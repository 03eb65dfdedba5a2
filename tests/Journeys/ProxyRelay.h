#pragma once

// An HTTP proxy on loopback that the journey can take down: it passes every
// connection on to the service stand-in (which answers a proxy's requests,
// whose targets are whole addresses, as its own), until it goes down; from
// then on connections to it are refused and those it carried are cut.

#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/StreamSocket.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace VornJourney {

class ProxyRelay {
public:
    explicit ProxyRelay(Poco::UInt16 servicePort);
    ~ProxyRelay();

    ProxyRelay(const ProxyRelay&) = delete;
    ProxyRelay& operator=(const ProxyRelay&) = delete;

    Poco::UInt16 port() const { return m_port; }
    // How many connections it has passed on.
    int connections() const { return m_connections; }
    // Stops taking connections and cuts those it carries; returns once
    // every one is closed.
    void goDown();

private:
    void acceptConnections();
    void carry(Poco::Net::StreamSocket client);

    const Poco::UInt16 m_servicePort;
    Poco::Net::ServerSocket m_listener;
    Poco::UInt16 m_port = 0;
    std::atomic<bool> m_down{false};
    std::atomic<int> m_connections{0};
    std::mutex m_carriersLock;
    std::vector<std::thread> m_carriers;
    std::thread m_acceptor;
};

} // namespace VornJourney
