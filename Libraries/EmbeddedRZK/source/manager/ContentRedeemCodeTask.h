#pragma once

#include "manager/ContentTask.h"

#include <string>

namespace Zida {

// Redeems a code (with the project id of a disc, or empty) for the account.
// A code the service refuses ends the task with result Finished and the
// service's message; network and service errors fail it.
class ContentRedeemCodeTask : public ContentTask {
public:
    ContentRedeemCodeTask(const std::string& code, const std::string& projectId);

    void runTask() override;

private:
    const std::string _code;
    const std::string _projectId;
};

} // namespace Zida
