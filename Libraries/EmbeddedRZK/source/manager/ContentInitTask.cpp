#include "manager/ContentInitTask.h"

#include "manager/ContentManager.h"
#include "manager/ContentUpdateTask.h"
#include "manager/UserAction.h"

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
    try {
        Poco::File(manager.contentPath()).createDirectories();
        Poco::File(manager.statusPath()).createDirectories();
        if (!waitForCatalogue())
            return;
        const UserAction damaged = manager.damagedCatalogue();
        if (damaged.type != UserAction::None)
            manager.requestUserAction(damaged.type, damaged.message, damaged.url);
        manager.initDataBase();
        manager.syncDownloadFiles();
        manager.updateCategories();
    } catch (const Poco::Exception& error) {
        // Whoever waits for the library learns why it stays empty, and is
        // not left waiting; without a catalogue there is nothing to update.
        manager.requestUserAction(UserAction::CatalogueUnavailable, error.displayText(), std::string());
        manager.setStatus(ContentManager::Ready);
        throw;
    }
    // Owed while initialising: goes out when the manager becomes ready.
    manager.notifyItemChange(nullptr, ContentItemChange::ListReset, std::string());
    manager.setStatus(ContentManager::Ready);
    if (manager.hasUserCredentials() && manager.cloudStatus() != ContentManager::CloudOffline)
        manager.setCloudStatus(ContentManager::CloudOffline);
    manager.start(new ContentUpdateTask(false));
}

} // namespace Zida
