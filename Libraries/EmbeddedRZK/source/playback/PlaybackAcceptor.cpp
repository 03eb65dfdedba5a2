/*
 * One thread waits with epoll on the listening socket, an eventfd and the connections whose
 * request heads are incomplete. A connection is accepted, read until its head is whole and then
 * dispatched to the workers; one accepted while queueFull says so gets a 503 instead, and one
 * whose head is late a 408. Connections from outside the loop come in through adopt, which queues
 * them under _adoptedLock and wakes the loop. _pending is used without a lock: the loop's thread
 * works on it, and stop clears it only after joining that thread.
 */
#include "playback/PlaybackAcceptor.h"

#include "playback/AcceptedConnection.h"
#include "playback/ClosingAnswer.h"
#include "playback/ConnectionWriter.h"
#include "playback/PlaybackWorkers.h"
#include "playback/RequiredDescriptors.h"

#include <Poco/Exception.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Zida {

namespace {

const std::string requestTimeout = "HTTP/1.1 408 Request Timeout\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
const std::string serviceUnavailable = "HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\nRetry-After: 1\r\n"
                                       "Content-Length: 0\r\n\r\n";
// How long a turned-away client's request is waited for, so that it is
// read before the answer goes out.
const Poco::Timespan refusedRequestWait(0, 50000);
// The kernel hands over a connection once its first bytes have come, or
// after about this long (seconds) without them; the head's deadline runs
// from then.
const int deferAcceptSeconds = 1;
const int acceptBatch = 16;
const int eventBatch = 64;

} // namespace

PlaybackAcceptor::PlaybackAcceptor(int listeningSocket, Poco::Timespan headDeadline, PlaybackWorkers& workers,
                                   QueueFull queueFull)
    : _listening(listeningSocket)
    , _headDeadline(headDeadline)
    , _workers(workers)
    , _queueFull(std::move(queueFull))
    , _epoll(::epoll_create1(EPOLL_CLOEXEC))
    , _wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    requireDescriptors(_epoll, _wake, "The playback server cannot wait for its connections");
    ::fcntl(_listening, F_SETFL, ::fcntl(_listening, F_GETFL) | O_NONBLOCK);
    ::setsockopt(_listening, IPPROTO_TCP, TCP_DEFER_ACCEPT, &deferAcceptSeconds, sizeof deferAcceptSeconds);
    // Set once here, it costs no call per connection.
    ConnectionWriter::setSendTimeout(_listening);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = _wake;
    ::epoll_ctl(_epoll, EPOLL_CTL_ADD, _wake, &event);
    setAccepting(true);
}

// Adds or removes only the listening socket: connections already pending are still read, and new
// ones wait in the kernel's queue meanwhile.
void PlaybackAcceptor::setAccepting(bool accepting)
{
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = _listening;
    ::epoll_ctl(_epoll, accepting ? EPOLL_CTL_ADD : EPOLL_CTL_DEL, _listening, &event);
}

void PlaybackAcceptor::adopt(std::unique_ptr<AcceptedConnection> connection)
{
    {
        std::lock_guard<std::mutex> lock(_adoptedLock);
        // Once stop has begun the connection is dropped, and its destructor closes the socket.
        if (_stopping)
            return;
        _adopted.push_back(std::move(connection));
    }
    wake();
}

void PlaybackAcceptor::wake()
{
    const std::uint64_t one = 1;
    if (::write(_wake, &one, sizeof one) < 0) {
        // The counter is read on every wake-up; it cannot overflow.
    }
}

void PlaybackAcceptor::takeAdopted()
{
    // Reading resets the counter and must come before the swap: a connection adopted after the
    // swap then raises it again, where the other order could lose its wake-up.
    std::uint64_t count = 0;
    if (::read(_wake, &count, sizeof count) < 0) {
        // Nothing to take: another wake-up read it.
    }
    std::vector<std::unique_ptr<AcceptedConnection>> adopted;
    {
        std::lock_guard<std::mutex> lock(_adoptedLock);
        adopted.swap(_adopted);
    }
    for (std::unique_ptr<AcceptedConnection>& connection : adopted) {
        const int socket = connection->socket();
        watch(socket, false);
        ++_readingHeads;
        _pending[socket].connection = std::move(connection);
    }
}

PlaybackAcceptor::~PlaybackAcceptor()
{
    // The thread must have ended before the descriptors it waits on are closed.
    stop();
    ::close(_epoll);
    ::close(_wake);
}

void PlaybackAcceptor::start()
{
    _thread = std::thread([this] { run(); });
}

void PlaybackAcceptor::stop()
{
    if (!_thread.joinable())
        return;
    {
        // Set under the lock that adopt checks it under, so that no connection is queued after the
        // clear. The wake-up that follows ends an epoll_wait that may have no time limit.
        std::lock_guard<std::mutex> lock(_adoptedLock);
        _stopping = true;
        _adopted.clear();
    }
    wake();
    _thread.join();
    _pending.clear();
    _readingHeads = 0;
}

void PlaybackAcceptor::run()
{
    epoll_event events[eventBatch];
    while (!_stopping) {
        const int ready = ::epoll_wait(_epoll, events, eventBatch, millisecondsToNextDeadline());
        for (int i = 0; i < ready && !_stopping; ++i) {
            const int socket = events[i].data.fd;
            if (socket == _listening)
                acceptWaiting();
            else if (socket == _wake)
                takeAdopted();
            else
                readFrom(socket);
        }
        if (!_pending.empty())
            expireDeadlines();
    }
}

void PlaybackAcceptor::acceptWaiting()
{
    // At most 16 per event, so that a burst of clients does not hold up heads already being read;
    // the listening socket is reported again while more wait.
    for (int i = 0; i < acceptBatch; ++i) {
        const int socket = ::accept4(_listening, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0)
            return;
        Pending pending;
        // Decided once, at accept: a refused connection gets 50 ms for its request instead of the
        // head deadline, and is not counted in _readingHeads.
        pending.refused = _queueFull();
        pending.connection.reset(new AcceptedConnection(
            socket, Poco::Timestamp() + (pending.refused ? refusedRequestWait : _headDeadline).totalMicroseconds()));
        // The request has usually come with the connection; a refused one
        // is answered once its request is there to be read.
        if (pending.refused || proceed(pending)) {
            watch(socket, false);
            if (!pending.refused)
                ++_readingHeads;
            _pending.emplace(socket, std::move(pending));
        }
    }
}

void PlaybackAcceptor::readFrom(int socket)
{
    const auto found = _pending.find(socket);
    if (found == _pending.end())
        return;
    if (proceed(found->second))
        watch(socket, true);
    else
        forget(socket);
}

// True while the head is still coming.
bool PlaybackAcceptor::proceed(Pending& pending)
{
    AcceptedConnection& connection = *pending.connection;
    if (pending.refused) {
        ClosingAnswer::send(connection.socket(), serviceUnavailable);
        return false;
    }
    switch (connection.readHead()) {
    case AcceptedConnection::Head::Whole:
        // The pointer is moved out, so both callers must let go of the entry on false: readFrom
        // through forget, acceptWaiting by not storing it. A connection that ended is closed along
        // with its entry.
        _workers.dispatch(std::move(pending.connection));
        return false;
    case AcceptedConnection::Head::Ended:
        return false;
    case AcceptedConnection::Head::Partial:
        break;
    }
    return true;
}

void PlaybackAcceptor::expireDeadlines()
{
    const Poco::Timestamp now;
    // Collected first, because forget erases from the map being walked.
    std::vector<int> late;
    for (const auto& entry : _pending) {
        if (entry.second.connection->deadline() <= now)
            late.push_back(entry.first);
    }
    for (const int socket : late) {
        ClosingAnswer::send(socket, _pending[socket].refused ? serviceUnavailable : requestTimeout);
        forget(socket);
    }
}

int PlaybackAcceptor::millisecondsToNextDeadline() const
{
    // -1 makes epoll_wait wait without limit; adopt and stop end that wait through the eventfd.
    if (_pending.empty())
        return -1;
    Poco::Timestamp next = _pending.begin()->second.connection->deadline();
    for (const auto& entry : _pending)
        next = std::min(next, entry.second.connection->deadline());
    const Poco::Timestamp::TimeDiff left = next - Poco::Timestamp();
    // Rounded up: 1500 microseconds left become 2 ms. Rounding down would wake the loop before the
    // deadline and have it spin at 0 until then.
    return left <= 0 ? 0 : static_cast<int>((left + 999) / 1000);
}

// Waits for the socket's next bytes (once: EPOLLONESHOT, so that a
// connection handed to a worker is never reported again).
void PlaybackAcceptor::watch(int socket, bool again)
{
    epoll_event event{};
    event.events = EPOLLIN | EPOLLONESHOT;
    event.data.fd = socket;
    ::epoll_ctl(_epoll, again ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, socket, &event);
}

void PlaybackAcceptor::forget(int socket)
{
    // After a dispatch the entry no longer holds the connection, so erasing it leaves the socket
    // to the worker.
    const auto found = _pending.find(socket);
    if (found == _pending.end())
        return;
    if (!found->second.refused)
        --_readingHeads;
    // Closing the socket also takes it out of the epoll set.
    _pending.erase(found);
}

} // namespace Zida
