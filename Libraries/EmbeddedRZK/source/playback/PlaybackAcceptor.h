#pragma once

#include <Poco/Timespan.h>
#include <Poco/Timestamp.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace Zida {

class AcceptedConnection;
class PlaybackWorkers;

// Reads the request heads of the playback server's connections that have
// not sent them whole at once, all on one thread of its own that waits with
// epoll, so that a client sending its head slowly holds no connection
// thread: a connection goes to the workers once its head is whole. A head
// that is not whole by its deadline (however slowly it trickles in) is
// answered 408; one larger than any head of ours, 400. While no connection
// thread is free to accept, it accepts too: a connection that arrives while
// the queue is full is answered a short 503 once its request has come, or
// after a short wait.
class PlaybackAcceptor {
public:
    using QueueFull = std::function<bool()>;

    // listeningSocket: bound and listening, not owned; it is made
    // non-blocking.
    PlaybackAcceptor(int listeningSocket, Poco::Timespan headDeadline, PlaybackWorkers& workers, QueueFull queueFull);
    ~PlaybackAcceptor();
    PlaybackAcceptor(const PlaybackAcceptor&) = delete;
    PlaybackAcceptor& operator=(const PlaybackAcceptor&) = delete;

    void start();
    // Accepts no more, closes the connections whose heads are still coming.
    void stop();
    // Takes a connection whose head is still coming; from any thread.
    void adopt(std::unique_ptr<AcceptedConnection> connection);
    // Whether to accept connections as well; from any thread. On at first.
    void setAccepting(bool accepting);

    // Connections whose request head is still coming.
    int readingHeads() const { return _readingHeads.load(); }

private:
    struct Pending {
        std::unique_ptr<AcceptedConnection> connection;
        bool refused = false;
    };

    void run();
    void wake();
    void takeAdopted();
    void acceptWaiting();
    void readFrom(int socket);
    // Goes on with a connection that has sent something: hands it on,
    // answers it, or (true) leaves it waiting for more.
    bool proceed(Pending& pending);
    void expireDeadlines();
    int millisecondsToNextDeadline() const;
    void watch(int socket, bool again);
    void forget(int socket);

    const int _listening;
    const Poco::Timespan _headDeadline;
    PlaybackWorkers& _workers;
    const QueueFull _queueFull;
    int _epoll = -1;
    int _wake = -1;
    std::thread _thread;
    std::atomic<bool> _stopping{false};
    std::mutex _adoptedLock;
    std::vector<std::unique_ptr<AcceptedConnection>> _adopted;
    std::unordered_map<int, Pending> _pending;
    std::atomic<int> _readingHeads{0};
};

} // namespace Zida
