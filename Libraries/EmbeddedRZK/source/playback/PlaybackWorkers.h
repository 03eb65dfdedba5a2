#pragma once

#include <Poco/Timespan.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace Zida {

class AcceptedConnection;

// The playback server's connection threads. A thread with nothing to do
// accepts the next connection itself, reads its head at once (which has
// usually come with it) and serves it, so that a request costs one thread
// wake-up; a head that is not whole yet goes to the head reader. Connections
// whose head the head reader has read whole wait in a queue for the first
// free thread. Threads are started as connections need them, up to a limit,
// and last until stop; while none is free, the head reader accepts.
class PlaybackWorkers {
public:
    using Serve = std::function<void(AcceptedConnection& connection)>;
    using Hand = std::function<void(std::unique_ptr<AcceptedConnection> connection)>;
    using Accepting = std::function<void(bool accepting)>;

    struct Links {
        int listeningSocket;          // non-blocking, not owned
        Poco::Timespan headDeadline;  // for the heads of connections accepted here
        Serve serve;                  // answers a connection whose head is whole
        Hand readHead;                // takes a connection whose head is still coming
        Accepting headReaderAccepts;  // told whether the head reader must accept
    };

    PlaybackWorkers(int threads, Links links);
    ~PlaybackWorkers();
    PlaybackWorkers(const PlaybackWorkers&) = delete;
    PlaybackWorkers& operator=(const PlaybackWorkers&) = delete;

    void dispatch(std::unique_ptr<AcceptedConnection> connection);
    // Shuts the sockets of the connections being served, so that their
    // reads and writes end at once, closes the waiting ones, and returns
    // once every thread has ended.
    void stop();

    int threadLimit() const { return _threadLimit; }
    // Connections on a thread, and connections waiting for one.
    int busy() const { return _busy.load(); }
    int waiting() const { return _waiting.load(); }

private:
    void run();
    std::unique_ptr<AcceptedConnection> waitForConnection(int events);
    std::unique_ptr<AcceptedConnection> takeQueued();
    std::unique_ptr<AcceptedConnection> acceptOne();
    // Called with the lock held.
    void setIdle(int change);
    void startThread();

    const int _threadLimit;
    const Links _links;
    int _queued = -1; // eventfd: one count per queued connection
    int _stopped = -1; // eventfd: set once at stop
    // Guards the queue, the threads and the served sockets; never held
    // while waiting.
    std::mutex _lock;
    std::deque<std::unique_ptr<AcceptedConnection>> _queue;
    std::vector<std::thread> _threads;
    std::set<int> _servedSockets;
    int _idle = 0;
    bool _stopping = false;
    std::atomic<int> _busy{0};
    std::atomic<int> _waiting{0};
};

} // namespace Zida
