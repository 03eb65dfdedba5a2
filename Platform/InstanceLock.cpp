#include "Platform/InstanceLock.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace Platform {

namespace {

// How often a claim asks again while the old holder is still ending.
constexpr auto claimInterval = std::chrono::milliseconds(50);

} // namespace

InstanceLock::InstanceLock(std::string path)
    : _path(std::move(path))
{
}

InstanceLock::~InstanceLock()
{
    stopClaim();
    if (_fd >= 0)
        ::close(_fd); // closing the only descriptor releases the lock
}

InstanceLock::State InstanceLock::acquire()
{
    std::lock_guard<std::mutex> guard(_lock);
    if (_state == State::Held)
        return State::Held;
    if (_fd < 0) {
        // Close-on-exec: a process this one starts (the relaunch after an
        // update) must not inherit the lock and keep it after we end.
        _fd = ::open(_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (_fd < 0) {
            _state = State::Unavailable;
            return _state;
        }
    }
    int result;
    do {
        result = ::flock(_fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    _state = result == 0 ? State::Held : (errno == EWOULDBLOCK ? State::HeldElsewhere : State::Unavailable);
    return _state;
}

void InstanceLock::claimWhenFree()
{
    if (acquire() != State::HeldElsewhere || _claim.joinable())
        return;
    _stopClaim = false;
    _claim = std::thread([this] {
        while (!_stopClaim && acquire() == State::HeldElsewhere)
            std::this_thread::sleep_for(claimInterval);
    });
}

void InstanceLock::stopClaim()
{
    _stopClaim = true;
    if (_claim.joinable())
        _claim.join();
}

} // namespace Platform
