#pragma once

#include <wx/string.h>

#include <memory>

namespace Platform {
class InstanceLock;
}

// One running instance per user: the lock file "<application name>-<user>"
// in the user's local data folder (Platform::InstanceLock), which the
// system releases when its holder ends in any way.
class VornInstanceChecker {
public:
    VornInstanceChecker();
    ~VornInstanceChecker();

    // Sets the checker up on the default lock file, creating the local data
    // folder when needed; false when the lock cannot be set up, in which case
    // the process counts as the only instance. Takes the lock when it is free.
    bool CreateDefault();
    // Sets the checker up on the given lock file (its folder must exist).
    bool Create(const wxString& lockFile);
    bool IsCreated() const { return m_lock != nullptr; }
    // Whether another process holds the lock; asks the system again each time,
    // so the lock is taken as soon as the other instance has ended.
    bool IsAnotherRunning();
    // For a process relaunched after an update while the old one is still
    // ending: takes the lock in the background as soon as it is free.
    void ClaimWhenFree();
    // Whether this process holds the lock.
    bool IsHeld() const;

    // The single-instance test of start-up and the entry points: after an
    // update's relaunch ("sur") no other instance counts; otherwise the lock
    // is asked, set up first when needed; a lock that cannot be set up means
    // that no other instance runs.
    bool IsAnotherInstanceRunning(bool softwareUpdateRestart);

    static wxString GetDefaultLockFile();

private:
    std::unique_ptr<Platform::InstanceLock> m_lock;
};
