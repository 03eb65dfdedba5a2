/*
 * Watches the manager from construction to destruction and counts a finished task only if its name
 * matches exactly.
 */
#include "FinishedTasks.h"

#include "manager/ContentManager.h"

#include <Poco/NObserver.h>

#include <utility>

namespace VornTest {

using Observer = Poco::NObserver<FinishedTasks, Poco::TaskFinishedNotification>;

FinishedTasks::FinishedTasks(Zida::ContentManager& manager, std::string name)
    : m_manager(manager)
    , m_name(std::move(name))
{
    m_manager.addObserver(Observer(*this, &FinishedTasks::onFinished));
}

FinishedTasks::~FinishedTasks()
{
    // Poco matches observers by target object and method, so this equal temporary removes the
    // registered one; the manager must still exist.
    m_manager.removeObserver(Observer(*this, &FinishedTasks::onFinished));
}

void FinishedTasks::onFinished(const Poco::AutoPtr<Poco::TaskFinishedNotification>& notification)
{
    if (notification->task()->name() == m_name)
        ++m_count;
}

} // namespace VornTest
