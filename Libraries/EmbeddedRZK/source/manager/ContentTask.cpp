#include "manager/ContentTask.h"

#include "manager/ContentManager.h"

#include <Poco/Exception.h>

namespace Zida {

ContentTask::ContentTask(const std::string& name)
    : Poco::Task(name)
{
}

ContentManager& ContentTask::manager() const
{
    // Content tasks are started only by the content manager, their owner.
    auto* owner = static_cast<ContentManager*>(getOwner());
    if (!owner)
        throw Poco::IllegalStateException("Content task " + name() + " is not running");
    return *owner;
}

} // namespace Zida
