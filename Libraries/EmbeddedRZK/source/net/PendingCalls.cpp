#include "net/PendingCalls.h"

#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/NetException.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include <sys/socket.h>

namespace Zida {

namespace {

std::mutex callsLock;
std::vector<Poco::Net::HTTPClientSession*> calls;
int abandoning = 0;

// Shuts the connection down at the system's level, which wakes a read
// waiting on it on another thread; the TLS layer above it is left alone,
// as it is not to be used from two threads at once.
void shut(Poco::Net::HTTPClientSession& session)
{
    const poco_socket_t socket = session.socket().impl()->sockfd();
    if (socket != POCO_INVALID_SOCKET)
        ::shutdown(socket, SHUT_RDWR);
}

// With callsLock held.
void refuseLocked()
{
    if (abandoning > 0)
        throw Poco::Net::NetException("Call abandoned: the library is closing");
}

} // namespace

void PendingCalls::refuseWhileAbandoning()
{
    std::lock_guard<std::mutex> lock(callsLock);
    refuseLocked();
}

void PendingCalls::enter(Poco::Net::HTTPClientSession& session)
{
    std::lock_guard<std::mutex> lock(callsLock);
    refuseLocked();
    calls.push_back(&session);
}

void PendingCalls::leave(Poco::Net::HTTPClientSession& session)
{
    std::lock_guard<std::mutex> lock(callsLock);
    const auto found = std::find(calls.begin(), calls.end(), &session);
    if (found != calls.end())
        calls.erase(found);
}

void PendingCalls::beginAbandoning()
{
    std::lock_guard<std::mutex> lock(callsLock);
    ++abandoning;
    for (Poco::Net::HTTPClientSession* session : calls)
        shut(*session);
}

void PendingCalls::endAbandoning()
{
    std::lock_guard<std::mutex> lock(callsLock);
    --abandoning;
}

} // namespace Zida
