#include "manager/ContentInitTask.h"

#include "manager/ContentManager.h"
#include "manager/ContentUpdateTask.h"

#include <Poco/File.h>

namespace Zida {

ContentInitTask::ContentInitTask(ContentManager& manager)
    : ContentTask(ContentManager::TASK_INIT)
    , _manager(manager)
{
}

void ContentInitTask::runTask()
{
    _manager.setStatus(ContentManager::Initialising);
    Poco::File(_manager.contentPath()).createDirectories();
    Poco::File(_manager.statusPath()).createDirectories();
    _manager.initDataBase();
    _manager.syncDownloadFiles();
    _manager.updateCategories();
    // Owed while initialising: goes out when the manager becomes ready.
    _manager.notifyItemChange(nullptr, ContentItemChange::ListReset, std::string());
    _manager.setStatus(ContentManager::Ready);
    if (_manager.hasUserCredentials() && _manager.cloudStatus() != ContentManager::CloudOffline)
        _manager.setCloudStatus(ContentManager::CloudOffline);
    _manager.start(new ContentUpdateTask(_manager, false));
}

} // namespace Zida
