#include "manager/ContentAccountUpdateTask.h"

#include "manager/ContentManager.h"
#include "manager/ContentUpdateTask.h"
#include "net/ContentHelperSOAP.h"

#include <algorithm>
#include <memory>

namespace Zida {

ContentAccountUpdateTask::ContentAccountUpdateTask(const std::string& user, const std::string& password)
    : ContentTask(ContentManager::TASK_ACCOUNT_UPDATE)
    , _user(user)
    , _password(password)
{
}

ContentAccountUpdateTask::~ContentAccountUpdateTask()
{
    // The password is kept no longer than the task.
    std::fill(_password.begin(), _password.end(), '\0');
}

void ContentAccountUpdateTask::runTask()
{
    // The manager is the task manager that runs its tasks.
    ContentManager& manager = contentManager();
    if (!_user.empty() && !_password.empty())
        manager.setUserCredentials(_user, _password);
    const std::unique_ptr<ContentHelperSOAP> client(manager.createContentHelper(ContentManager::LoginRequired));
    if (!client)
        return; // no stored account: the user was asked to sign in
    // Beside an update that may still run: the first to end makes the
    // manager ready.
    manager.start(new ContentUpdateTask(false));
}

} // namespace Zida
