/*
 * Filters the manager's task notifications down to one followed name and keeps that task's
 * outcome. A start resets the record, a failure fills it, and the finish fills it only if no
 * failure came before. One mutex guards the name and the record together.
 */
#include "manager/ContentManagerTaskHelper.h"

namespace Zida {

ContentManagerTaskHelper::ContentManagerTaskHelper(ContentManager& manager)
    : ContentManagerDelegate(manager, false, true)
{
}

void ContentManagerTaskHelper::monitorTask(const std::string& taskName)
{
    std::lock_guard<std::mutex> lock(_lock);
    _taskName = taskName;
}

void ContentManagerTaskHelper::stopMonitorTask()
{
    std::lock_guard<std::mutex> lock(_lock);
    _taskName.clear();
}

// Expects the caller to hold _lock; locking it again here would deadlock. An empty name means that
// nothing is followed, so it does not match even an empty task name.
bool ContentManagerTaskHelper::isFollowed(const std::string& taskName) const
{
    return !_taskName.empty() && _taskName == taskName;
}

void ContentManagerTaskHelper::onContentTaskStarted(const std::string& taskName)
{
    {
        std::lock_guard<std::mutex> lock(_lock);
        if (!isFollowed(taskName))
            return;
        // Without this reset, a failure in an earlier run would keep the finish from recording
        // this run's result.
        _failed = false;
        _result = ContentTask::Succeeded;
        _resultText.clear();
    }
    // Called after the lock is released, so that an override can read the record or change the
    // followed task without deadlocking.
    onTargetTaskStarted();
}

void ContentManagerTaskHelper::onContentTaskFailed(
    const std::string& taskName, ContentManager::ContentTaskResult result, const std::string& text)
{
    std::lock_guard<std::mutex> lock(_lock);
    if (!isFollowed(taskName))
        return;
    // Holds until the next start: a failure with text "offline" followed by a finish with empty
    // text still reads "offline".
    _failed = true;
    _result = result;
    _resultText = text;
}

void ContentManagerTaskHelper::onContentTaskFinished(
    const std::string& taskName, ContentManager::ContentTaskResult result, const std::string& text)
{
    {
        std::lock_guard<std::mutex> lock(_lock);
        if (!isFollowed(taskName))
            return;
        // After a failure the failure's result and message stand.
        if (!_failed) {
            _result = result;
            _resultText = text;
        }
    }
    onTargetTaskFinished();
}

void ContentManagerTaskHelper::onTargetTaskStarted() {}
void ContentManagerTaskHelper::onTargetTaskFinished() {}

bool ContentManagerTaskHelper::taskFailed() const
{
    std::lock_guard<std::mutex> lock(_lock);
    return _failed;
}

ContentManager::ContentTaskResult ContentManagerTaskHelper::taskResult() const
{
    std::lock_guard<std::mutex> lock(_lock);
    return _result;
}

std::string ContentManagerTaskHelper::taskResultText() const
{
    std::lock_guard<std::mutex> lock(_lock);
    return _resultText;
}

} // namespace Zida
