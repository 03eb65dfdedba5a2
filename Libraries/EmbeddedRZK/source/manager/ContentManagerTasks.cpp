#include "manager/ContentManager.h"
#include "manager/PublicationHold.h"

#include "manager/ContentInitTask.h"
#include "manager/ContentUpdateTask.h"

#include <Poco/AutoPtr.h>
#include <Poco/Thread.h>

namespace Zida {

namespace {

const long TASK_POLL_MILLISECONDS = 10;

} // namespace

void ContentManager::start(ContentTask* task)
{
    // Taken before the task manager adopts the task, so that the task
    // outlives this call even when its run has already ended.
    const Poco::AutoPtr<ContentTask> starting(task, true);
    Poco::TaskManager::start(task);
}

void ContentManager::activate()
{
    webDataStore();
    start(new ContentInitTask);
}

void ContentManager::update(bool fullReload)
{
    for (;;) {
        // One transition from Ready, so that two triggers at once start one update.
        Status ready = Ready;
        if (_status.compare_exchange_strong(ready, Updating)) {
            PublicationHold::publish([this] { statusChanged.notify(this, Updating); });
            start(new ContentUpdateTask(fullReload));
            return;
        }
        if (ready != Updating)
            return;
        _updateWish.add(fullReload);
        // The running update may have ended after the look at the status
        // without seeing the wish: then it is this call's to start.
        if (_status != Ready || !_updateWish.take(fullReload))
            return;
    }
}

void ContentManager::updateTaskStarted(bool fullReload)
{
    setStatus(Updating);
    _updateWish.servedBy(fullReload);
}

void ContentManager::updateTaskEnded()
{
    bool fullReload = false;
    if (!_closing && _updateWish.take(fullReload)) {
        start(new ContentUpdateTask(fullReload));
        return;
    }
    setStatus(Ready);
    // A wish made while the status changed, which its caller left to us.
    if (!_closing && _updateWish.take(fullReload))
        update(fullReload);
}

void ContentManager::waitForTasks()
{
    // The pool's joinAll holds the pool's lock while it waits, and starting
    // a task needs that lock: wait for the task list to empty first, after
    // which nothing starts another task.
    while (count() > 0)
        Poco::Thread::sleep(TASK_POLL_MILLISECONDS);
    joinAll();
}

} // namespace Zida
