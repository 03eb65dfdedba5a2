#include "manager/ContentTask.h"

#include "manager/ContentManager.h"

#include <Poco/AutoPtr.h>

namespace Zida {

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

} // namespace Zida
