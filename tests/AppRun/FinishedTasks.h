#pragma once

#include <Poco/AutoPtr.h>
#include <Poco/TaskNotification.h>

#include <atomic>
#include <string>

namespace Zida {
class ContentManager;
}

namespace VornTest {

// Counts the library's tasks of one name that have ended, successful or
// not, from the manager's own task notifications. A task that starts and
// ends between two looks of a test counts all the same, where a state it
// passes through (the manager's "updating", a status line) may never be
// seen.
class FinishedTasks {
public:
    FinishedTasks(Zida::ContentManager& manager, std::string name);
    ~FinishedTasks();
    FinishedTasks(const FinishedTasks&) = delete;
    FinishedTasks& operator=(const FinishedTasks&) = delete;

    int count() const { return m_count; }

private:
    void onFinished(const Poco::AutoPtr<Poco::TaskFinishedNotification>& notification);

    Zida::ContentManager& m_manager;
    const std::string m_name;
    std::atomic<int> m_count{0};
};

} // namespace VornTest
