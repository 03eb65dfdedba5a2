#include "playback/PlaybackWorkers.h"

#include "playback/AcceptedConnection.h"

#include <sys/socket.h>

namespace Zida {

PlaybackWorkers::PlaybackWorkers(int threads, Serve serve)
    : _threadLimit(threads)
    , _serve(std::move(serve))
{
}

PlaybackWorkers::~PlaybackWorkers()
{
    stop();
}

void PlaybackWorkers::dispatch(std::unique_ptr<AcceptedConnection> connection)
{
    std::lock_guard<std::mutex> lock(_lock);
    if (_stopping)
        return;
    _queue.push_back(std::move(connection));
    _waiting.store(static_cast<int>(_queue.size()));
    if (_queue.size() > static_cast<std::size_t>(_idle) && _threads.size() < static_cast<std::size_t>(_threadLimit))
        _threads.emplace_back([this] { run(); });
    else
        _wake.notify_one();
}

void PlaybackWorkers::run()
{
    std::unique_lock<std::mutex> lock(_lock);
    for (;;) {
        ++_idle;
        _wake.wait(lock, [this] { return _stopping || !_queue.empty(); });
        --_idle;
        if (_stopping)
            return;
        std::unique_ptr<AcceptedConnection> connection = std::move(_queue.front());
        _queue.pop_front();
        _waiting.store(static_cast<int>(_queue.size()));
        _servedSockets.insert(connection->socket());
        ++_busy;
        lock.unlock();
        _serve(*connection);
        lock.lock();
        // Out of the set before the socket closes, so that stop never shuts
        // a socket number that another connection has been given since.
        _servedSockets.erase(connection->socket());
        --_busy;
        lock.unlock();
        connection.reset();
        lock.lock();
    }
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
    _wake.notify_all();
    for (std::thread& thread : threads)
        thread.join();
}

} // namespace Zida

