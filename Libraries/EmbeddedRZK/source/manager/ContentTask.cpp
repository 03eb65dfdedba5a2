#include "manager/ContentTask.h"

namespace Zida {

ContentTask::ContentTask(const std::string& name)
    : Poco::Task(name)
{
}

} // namespace Zida
