#include "playback/PlaybackWorkers.h"

#include "playback/AcceptedConnection.h"
#include "playback/RequiredDescriptors.h"

#include <Poco/Exception.h>
#include <Poco/Timestamp.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Zida {

namespace {

void addTo(int epoll, int socket, std::uint32_t events)
{
    epoll_event event{};
    event.events = events;
    event.data.fd = socket;
    ::epoll_ctl(epoll, EPOLL_CTL_ADD, socket, &event);
}

} // namespace

PlaybackWorkers::PlaybackWorkers(int threads, Links links)
    : _threadLimit(threads)
    , _links(std::move(links))
    , _queued(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK | EFD_SEMAPHORE))
    , _stopped(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    requireDescriptors(_queued, _stopped, "The playback server cannot make its connection threads wait");
}

PlaybackWorkers::~PlaybackWorkers()
{
    stop();
    ::close(_queued);
    ::close(_stopped);
}

void PlaybackWorkers::dispatch(std::unique_ptr<AcceptedConnection> connection)
{
    {
        std::lock_guard<std::mutex> lock(_lock);
        if (_stopping)
            return;
        _queue.push_back(std::move(connection));
        _waiting.store(static_cast<int>(_queue.size()));
        if (_queue.size() > static_cast<std::size_t>(_idle))
            startThread();
    }
    const std::uint64_t one = 1;
    if (::write(_queued, &one, sizeof one) < 0) {
        // The counter cannot overflow: the queue is bounded.
    }
}

// With the lock held: another thread while there is room for one.
void PlaybackWorkers::startThread()
{
    if (_threads.size() >= static_cast<std::size_t>(_threadLimit))
        return;
    try {
        _threads.emplace_back([this] { run(); });
    } catch (const std::system_error&) {
        // No thread to be had now: the connection waits for a running one.
    }
}

void PlaybackWorkers::setIdle(int change)
{
    const bool wasNone = _idle == 0;
    _idle += change;
    if (wasNone != (_idle == 0))
        _links.headReaderAccepts(_idle == 0);
}

void PlaybackWorkers::run()
{
    // The listening socket and the queue wake one waiting thread each
    // (EPOLLEXCLUSIVE); stop wakes them all.
    const int events = ::epoll_create1(EPOLL_CLOEXEC);
    // Without a way to wait (no descriptors left), the thread is of no use.
    if (events < 0)
        return;
    addTo(events, _links.listeningSocket, EPOLLIN | EPOLLEXCLUSIVE);
    addTo(events, _queued, EPOLLIN | EPOLLEXCLUSIVE);
    addTo(events, _stopped, EPOLLIN);
    for (;;) {
        std::unique_ptr<AcceptedConnection> connection = takeQueued();
        if (!connection)
            connection = waitForConnection(events);
        if (!connection) {
            std::lock_guard<std::mutex> lock(_lock);
            if (_stopping)
                break;
            continue;
        }
        {
            std::lock_guard<std::mutex> lock(_lock);
            if (_stopping)
                break;
            _servedSockets.insert(connection->socket());
            ++_busy;
            // Keep a thread ready to accept the next connection.
            if (_idle == 0)
                startThread();
        }
        _links.serve(*connection);
        {
            // Out of the set before the socket closes, so that stop never
            // shuts a socket number that another connection has been given
            // since.
            std::lock_guard<std::mutex> lock(_lock);
            _servedSockets.erase(connection->socket());
            --_busy;
        }
    }
    ::close(events);
}

std::unique_ptr<AcceptedConnection> PlaybackWorkers::takeQueued()
{
    std::lock_guard<std::mutex> lock(_lock);
    if (_queue.empty())
        return nullptr;
    std::unique_ptr<AcceptedConnection> connection = std::move(_queue.front());
    _queue.pop_front();
    _waiting.store(static_cast<int>(_queue.size()));
    return connection;
}

// Waits for a new or a queued connection; null when there was none after
// all (another thread was quicker) or the workers stop.
std::unique_ptr<AcceptedConnection> PlaybackWorkers::waitForConnection(int events)
{
    {
        std::lock_guard<std::mutex> lock(_lock);
        setIdle(+1);
    }
    epoll_event ready[3];
    int count = -1;
    while (count < 0) {
        count = ::epoll_wait(events, ready, 3, -1);
        if (count < 0 && errno != EINTR)
            break;
    }
    {
        std::lock_guard<std::mutex> lock(_lock);
        setIdle(-1);
        if (_stopping)
            return nullptr;
    }
    for (int i = 0; i < count; ++i) {
        if (ready[i].data.fd == _queued) {
            std::uint64_t taken = 0;
            if (::read(_queued, &taken, sizeof taken) == sizeof taken)
                return takeQueued();
        }
    }
    return acceptOne();
}

std::unique_ptr<AcceptedConnection> PlaybackWorkers::acceptOne()
{
    const int socket = ::accept4(_links.listeningSocket, nullptr, nullptr, SOCK_CLOEXEC);
    if (socket < 0)
        return nullptr;
    std::unique_ptr<AcceptedConnection> connection(
        new AcceptedConnection(socket, Poco::Timestamp() + _links.headDeadline.totalMicroseconds()));
    switch (connection->readHead()) {
    case AcceptedConnection::Head::Whole:
        return connection;
    case AcceptedConnection::Head::Partial:
        _links.readHead(std::move(connection));
        break;
    case AcceptedConnection::Head::Ended:
        break;
    }
    return nullptr;
}

void PlaybackWorkers::stop()
{
    std::vector<std::thread> threads;
    std::deque<std::unique_ptr<AcceptedConnection>> dropped;
    {
        std::lock_guard<std::mutex> lock(_lock);
        _stopping = true;
        for (const int socket : _servedSockets)
            ::shutdown(socket, SHUT_RDWR);
        dropped.swap(_queue);
        _waiting.store(0);
        threads.swap(_threads);
    }
    const std::uint64_t one = 1;
    if (::write(_stopped, &one, sizeof one) < 0) {
        // Set once; it cannot overflow.
    }
    for (std::thread& thread : threads)
        thread.join();
}

} // namespace Zida
