#pragma once

#include "manager/ContentTask.h"

#include <string>

namespace Zida {

// Registers this device with the signed-in account in the background; a
// failed registration fails the task.
class ContentRegisterDeviceTask : public ContentTask {
public:
    ContentRegisterDeviceTask(const std::string& machineName, const std::string& deviceId);

    void runTask() override;

private:
    const std::string _machineName;
    const std::string _deviceId;
};

} // namespace Zida
