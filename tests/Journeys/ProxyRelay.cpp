#include "ProxyRelay.h"

#include <Poco/Net/NetException.h>
#include <Poco/Net/SocketAddress.h>

#include <fcntl.h>

namespace VornJourney {

namespace {

// How long a wait for a connection or for bytes lasts before the relay
// looks whether it went down.
const Poco::Timespan lookAgain(0, 100000);

// Passes what arrived on one side to the other; false when the side ended
// or failed.
bool passOn(Poco::Net::StreamSocket& from, Poco::Net::StreamSocket& to)
{
    char buffer[16384];
    try {
        const int received = from.receiveBytes(buffer, sizeof buffer);
        if (received <= 0)
            return false;
        to.sendBytes(buffer, received);
        return true;
    } catch (const Poco::Exception&) {
        return false;
    }
}

// A listener on a free loopback port that the programs the journey starts
// do not inherit: one they held would outlive the relay's going down and
// take connections that nobody answers, where they must be refused.
Poco::Net::ServerSocket ownListener()
{
    Poco::Net::ServerSocket listener(Poco::Net::SocketAddress("127.0.0.1", 0));
    ::fcntl(listener.impl()->sockfd(), F_SETFD, FD_CLOEXEC);
    return listener;
}

} // namespace

ProxyRelay::ProxyRelay(Poco::UInt16 servicePort)
    : m_servicePort(servicePort)
    , m_listener(ownListener())
    , m_port(m_listener.address().port())
    , m_acceptor([this] { acceptConnections(); })
{
}

ProxyRelay::~ProxyRelay()
{
    goDown();
}

void ProxyRelay::goDown()
{
    if (m_down.exchange(true))
        return;
    m_acceptor.join();
    m_listener.close();
    std::lock_guard<std::mutex> lock(m_carriersLock);
    for (std::thread& carrier : m_carriers)
        carrier.join();
}

void ProxyRelay::acceptConnections()
{
    while (!m_down) {
        if (!m_listener.poll(lookAgain, Poco::Net::Socket::SELECT_READ))
            continue;
        Poco::Net::StreamSocket client = m_listener.acceptConnection();
        ++m_connections;
        std::lock_guard<std::mutex> lock(m_carriersLock);
        m_carriers.emplace_back([this, client] { carry(client); });
    }
}

void ProxyRelay::carry(Poco::Net::StreamSocket client)
{
    Poco::Net::StreamSocket service;
    try {
        service.connect(Poco::Net::SocketAddress("127.0.0.1", m_servicePort));
    } catch (const Poco::Exception&) {
        client.close();
        return;
    }
    while (!m_down) {
        Poco::Net::Socket::SocketList readable{client, service}, writable, failed{client, service};
        if (Poco::Net::Socket::select(readable, writable, failed, lookAgain) == 0)
            continue;
        if (!failed.empty())
            break;
        bool open = true;
        for (Poco::Net::Socket& ready : readable)
            open = open && (ready == client ? passOn(client, service) : passOn(service, client));
        if (!open)
            break;
    }
    client.close();
    service.close();
}

} // namespace VornJourney
