#include "manager/ContentTask.h"

#include "manager/ContentManager.h"

namespace Zida {

ContentTask::ContentTask(const std::string& name)
    : Poco::Task(name)
{
}

ContentManager& ContentTask::contentManager() const
{
    return *static_cast<ContentManager*>(getOwner());
}

} // namespace Zida
