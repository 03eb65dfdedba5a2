#include "manager/ContentTask.h"

#include "manager/CatalogueLock.h"
#include "manager/ContentManager.h"
#include "manager/UserAction.h"

#include <Poco/AutoPtr.h>

namespace Zida {

namespace {

// How often a catalogue another program holds is looked at again.
const long LOCK_POLL_MS = 250;

} // namespace

ContentTask::ContentTask(const std::string& name)
    : Poco::Task(name)
{
}

void ContentTask::run()
{
    // Kept until the finished notification's observers are done with the
    // task and the manager has let go of it; when this is the last
    // reference, the task is deleted here.
    const Poco::AutoPtr<ContentTask> running(this, true);
    Poco::Task::run();
}

ContentManager& ContentTask::contentManager() const
{
    return *static_cast<ContentManager*>(getOwner());
}

bool ContentTask::waitForCatalogue()
{
    // Used while another program holds it, the catalogue would keep this
    // task in SQLite's busy wait for the whole connection timeout, deaf to
    // the library's end, holding the connection that every other reader
    // waits for, and then fail the task. The user learns at once who keeps
    // it, and the task goes on as soon as the lock goes.
    ContentManager& manager = contentManager();
    const std::string catalogue = manager.catalogueFile();
    if (!CatalogueLock::heldElsewhere(catalogue))
        return true;
    manager.requestUserAction(UserAction::CatalogueLocked, std::string(), catalogue);
    do {
        if (sleep(LOCK_POLL_MS))
            return false;
    } while (CatalogueLock::heldElsewhere(catalogue));
    return true;
}

} // namespace Zida
