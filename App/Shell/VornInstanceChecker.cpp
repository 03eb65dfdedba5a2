/*
 * Wraps a lock on a file to tell whether another instance runs. Create keeps the lock object even
 * when another process holds the lock; the later calls work on that object and, without one, do
 * nothing or answer false.
 */
#include "Shell/VornInstanceChecker.h"

#include "Shell/LocalDataFolder.h"
#include "Components/ResourceUtil.h"
#include "Front/InstanceHandOver.h"
#include "Front/UserDataFolder.h"

#include "Platform/InstanceLock.h"

#include <Poco/Exception.h>


using Platform::InstanceLock;

// Defined here, like the destructor, because the header only declares InstanceLock, and unique_ptr
// needs the whole type to delete it.
VornInstanceChecker::VornInstanceChecker() = default;

VornInstanceChecker::~VornInstanceChecker() = default;

wxString VornInstanceChecker::GetDefaultLockFile()
{
    // The lock a start asks before the toolkit is loaded.
    return wxStrFromStd(InstanceHandOver(userLocalDataFolder(), userLoginName()).lockFile());
}

bool VornInstanceChecker::CreateDefault()
{
    try {
        CreateUserLocalDataFolder();
    } catch (const Poco::Exception&) {
        return false;
    }
    return Create(GetDefaultLockFile());
}

bool VornInstanceChecker::Create(const wxString& lockFile)
{
    auto lock = std::make_unique<InstanceLock>(StdFromWxStr(lockFile));
    // HeldElsewhere is a usable lock too; only Unavailable fails, and then an earlier m_lock stays
    // in place.
    if (lock->acquire() == InstanceLock::State::Unavailable)
        return false;
    m_lock = std::move(lock);
    return true;
}

bool VornInstanceChecker::IsAnotherRunning()
{
    // Asking is also trying to take it: a free lock becomes ours and the answer is false.
    return m_lock && m_lock->acquire() == InstanceLock::State::HeldElsewhere;
}

void VornInstanceChecker::ClaimWhenFree()
{
    if (m_lock)
        m_lock->claimWhenFree();
}

bool VornInstanceChecker::IsHeld() const
{
    return m_lock && m_lock->state() == InstanceLock::State::Held;
}

bool VornInstanceChecker::IsAnotherInstanceRunning(bool softwareUpdateRestart)
{
    if (softwareUpdateRestart)
        return false;
    if (!IsCreated() && !CreateDefault())
        return false;
    return IsAnotherRunning();
}
