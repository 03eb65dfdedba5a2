#include "manager/ContentInitTask.h"

#include "manager/ContentManager.h"
#include "manager/ContentUpdateTask.h"

#include <Poco/File.h>

namespace Zida {

ContentInitTask::ContentInitTask()
    : ContentTask(ContentManager::TASK_INIT)
{
}

void ContentInitTask::runTask()
{
    ContentManager& manager = contentManager();
    manager.setStatus(ContentManager::Initialising);
    Poco::File(manager.contentPath()).createDirectories();
    Poco::File(manager.statusPath()).createDirectories();
    manager.initDataBase();
    manager.syncDownloadFiles();
    manager.updateCategories();
    // Owed while initialising: goes out when the manager becomes ready.
    manager.notifyItemChange(nullptr, ContentItemChange::ListReset, std::string());
    manager.setStatus(ContentManager::Ready);
    if (manager.hasUserCredentials() && manager.cloudStatus() != ContentManager::CloudOffline)
        manager.setCloudStatus(ContentManager::CloudOffline);
    manager.start(new ContentUpdateTask(false));
}

} // namespace Zida
