#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

// One running instance per user: an advisory lock (flock) on a file that only
// the lock's owner may open. The kernel releases the lock when its holder
// ends, however it ends, so a crashed instance never blocks the next one.
namespace Platform {

class InstanceLock {
public:
    enum class State {
        Held,          // this object holds the lock
        HeldElsewhere, // another process (or another lock object) holds it
        Unavailable    // the lock file cannot be opened: nobody can be asked
    };

    // Names the lock file; nothing is opened or locked yet.
    explicit InstanceLock(std::string path);
    // Stops a pending claim and releases the lock.
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock when it is free. Creates the lock file (0600) when it is
    // missing; its folder must exist. Asking again after HeldElsewhere asks
    // the system again.
    State acquire();
    // Keeps trying in the background until the lock is free and then holds
    // it; for a process that must take over from one that is still ending.
    // Returns at once; state() tells when the lock became this object's.
    void claimWhenFree();
    State state() const { return _state.load(); }
    const std::string& path() const { return _path; }

private:
    void stopClaim();

    std::string _path;
    // Guards the descriptor against a claim running beside acquire().
    std::mutex _lock;
    int _fd = -1;
    std::atomic<State> _state{State::Unavailable};
    std::atomic<bool> _stopClaim{false};
    std::thread _claim;
};

} // namespace Platform
