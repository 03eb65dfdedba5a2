#include "Shell/VornInstanceChecker.h"

#include "Shell/LocalDataFolder.h"
#include "Components/ResourceUtil.h"

#include "Platform/InstanceLock.h"

#include <Poco/Exception.h>

#include <wx/app.h>
#include <wx/utils.h>

using Platform::InstanceLock;

VornInstanceChecker::VornInstanceChecker() = default;

VornInstanceChecker::~VornInstanceChecker() = default;

wxString VornInstanceChecker::GetDefaultLockFile()
{
    // Also asked by a second instance that runs as a console application,
    // where wxTheApp's cast to the windowed application class does not hold.
    return GetUserLocalDataFolder() + "/" + wxApp::GetInstance()->GetAppName() + "-" + wxGetUserId();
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
    if (lock->acquire() == InstanceLock::State::Unavailable)
        return false;
    m_lock = std::move(lock);
    return true;
}

bool VornInstanceChecker::IsAnotherRunning()
{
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
