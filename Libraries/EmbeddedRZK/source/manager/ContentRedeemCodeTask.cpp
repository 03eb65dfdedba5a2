/*
 * Redeems a code in the background through a client that the task owns and deletes when the run
 * ends.
 */
#include "manager/ContentRedeemCodeTask.h"

#include "manager/ContentManager.h"
#include "net/ContentHelperSOAP.h"

#include <memory>

namespace Zida {

ContentRedeemCodeTask::ContentRedeemCodeTask(const std::string& code, const std::string& projectId)
    : ContentTask(ContentManager::TASK_REDEEM_CODE)
    , _code(code)
    , _projectId(projectId)
{
}

void ContentRedeemCodeTask::runTask()
{
    const std::unique_ptr<ContentHelperSOAP> client(
        contentManager().createContentHelper(ContentManager::LoginWhenAvailable));
    // Emptied first, so that only text from this call can become the result message.
    _message.clear();
    if (!client->UnlockCode(_code, _message, _projectId))
        _result = Finished;
}

} // namespace Zida
