/*
 * Runs the manager's device registration as a task, keeping its own copies of both texts because
 * the run may outlast the caller's strings.
 */
#include "manager/ContentRegisterDeviceTask.h"

#include "manager/ContentManager.h"

namespace Zida {

ContentRegisterDeviceTask::ContentRegisterDeviceTask(const std::string& machineName, const std::string& deviceId)
    : ContentTask(ContentManager::TASK_REGISTER_DEVICE)
    , _machineName(machineName)
    , _deviceId(deviceId)
{
}

void ContentRegisterDeviceTask::runTask()
{
    contentManager().registerDevice(_machineName, _deviceId);
}

} // namespace Zida
