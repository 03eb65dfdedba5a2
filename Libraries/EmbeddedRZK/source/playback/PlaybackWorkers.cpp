#include "playback/PlaybackWorkers.h"

#include "playback/AcceptedConnection.h"

#include <sys/socket.h>

namespace Zida {

PlaybackWorkers::PlaybackWorkers(int threads, Serve serve)
    : _threadLimit(threads)
    , _serve(std::move(serve))
{
    sem_init(&_queued, 0, 0);
}

PlaybackWorkers::~PlaybackWorkers()
{
    stop();
    sem_destroy(&_queued);
}

void PlaybackWorkers::dispatch(std::unique_ptr<AcceptedConnection> connection)
{
    {
        std::lock_guard<std::mutex> lock(_lock);
        if (_stopping)
            return;
        _queue.push_back(std::move(connection));
        _waiting.store(static_cast<int>(_queue.size()));
        if (_queue.size() > static_cast<std::size_t>(_idle) &&
            _threads.size() < static_cast<std::size_t>(_threadLimit))
            _threads.emplace_back([this] { run(); });
    }
    // A semaphore rather than a condition variable: a woken thread then
    // takes the lock without a system call of its own or of the waker.
    sem_post(&_queued);
}

void PlaybackWorkers::run()
{
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(_lock);
            ++_idle;
        }
        while (sem_wait(&_queued) != 0) {
            // Interrupted by a signal: wait on.
        }
        std::unique_ptr<AcceptedConnection> connection;
        {
            std::lock_guard<std::mutex> lock(_lock);
            --_idle;
            if (_stopping)
                return;
            connection = std::move(_queue.front());
            _queue.pop_front();
            _waiting.store(static_cast<int>(_queue.size()));
            _servedSockets.insert(connection->socket());
            ++_busy;
        }
        _serve(*connection);
        {
            // Out of the set before the socket closes, so that stop never
            // shuts a socket number that another connection has been given
            // since.
            std::lock_guard<std::mutex> lock(_lock);
            _servedSockets.erase(connection->socket());
            --_busy;
        }
        connection.reset();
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
    for (std::size_t i = 0; i < threads.size(); ++i)
        sem_post(&_queued);
    for (std::thread& thread : threads)
        thread.join();
}

} // namespace Zida

