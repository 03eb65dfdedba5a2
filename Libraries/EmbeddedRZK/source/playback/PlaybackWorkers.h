#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <semaphore.h>

namespace Zida {

class AcceptedConnection;

// The playback server's connection threads. Connections whose request head
// is whole wait in a queue for the first free thread, which serves one
// connection at a time; threads are started as connections need them, up
// to a limit, and last until stop.
class PlaybackWorkers {
public:
    using Serve = std::function<void(AcceptedConnection& connection)>;

    PlaybackWorkers(int threads, Serve serve);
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

    const int _threadLimit;
    const Serve _serve;
    // Guards the queue, the threads and the served sockets; never waited
    // on for long. Threads wait on the semaphore, which counts the queue.
    std::mutex _lock;
    sem_t _queued;
    std::deque<std::unique_ptr<AcceptedConnection>> _queue;
    std::vector<std::thread> _threads;
    std::set<int> _servedSockets;
    int _idle = 0;
    bool _stopping = false;
    std::atomic<int> _busy{0};
    std::atomic<int> _waiting{0};
};

} // namespace Zida
