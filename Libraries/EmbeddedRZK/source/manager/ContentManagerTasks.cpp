#include "manager/ContentManager.h"

#include "manager/ContentInitTask.h"
#include "manager/ContentUpdateTask.h"

namespace Zida {

void ContentManager::activate()
{
    webDataStore();
    start(new ContentInitTask(*this));
}

void ContentManager::update(bool fullReload)
{
    // One transition from Ready, so that two triggers at once start one update.
    Status ready = Ready;
    if (!_status.compare_exchange_strong(ready, Updating))
        return;
    statusChanged.notify(this, Updating);
    start(new ContentUpdateTask(*this, fullReload));
}

} // namespace Zida
