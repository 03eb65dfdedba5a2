/*
 * Records how a manager's tasks ended, so that a test can ask for an outcome by task name.
 * onFailed parks the exception's details in failures, and onFinished joins them with the task's
 * result and adds the whole to outcomes. The mutex guards both lists, and the queries first wait
 * for all tasks so that the outcomes are complete.
 */
#include "TaskRecorder.h"

#include <Poco/NObserver.h>

#include <gtest/gtest.h>

namespace VornTest {

TaskRecorder::TaskRecorder(Zida::ContentManager& manager)
    : manager(manager)
{
    manager.addObserver(Poco::NObserver<TaskRecorder, Poco::TaskFailedNotification>(*this, &TaskRecorder::onFailed));
    manager.addObserver(
        Poco::NObserver<TaskRecorder, Poco::TaskFinishedNotification>(*this, &TaskRecorder::onFinished));
}

TaskRecorder::~TaskRecorder()
{
    // The tasks must end while the observers are still registered and this object is alive.
    // removeObserver looks for an equal observer, one with the same object and method, so a new
    // temporary is enough.
    manager.waitForTasks();
    manager.removeObserver(
        Poco::NObserver<TaskRecorder, Poco::TaskFailedNotification>(*this, &TaskRecorder::onFailed));
    manager.removeObserver(
        Poco::NObserver<TaskRecorder, Poco::TaskFinishedNotification>(*this, &TaskRecorder::onFinished));
}

TaskRecorder::Outcome TaskRecorder::waitFor(const std::string& name)
{
    // The wait comes before the lock: the handlers need the mutex, so waiting while holding it
    // could block the very tasks being waited for.
    manager.waitForTasks();
    std::lock_guard<std::mutex> lock(mutex);
    // Searched from the end, so that the latest of several runs with one name is found.
    for (auto outcome = outcomes.rbegin(); outcome != outcomes.rend(); ++outcome) {
        if (outcome->name == name)
            return *outcome;
    }
    ADD_FAILURE() << "no task " << name << " finished";
    return Outcome();
}

std::size_t TaskRecorder::finishedCount(const std::string& name)
{
    manager.waitForTasks();
    std::lock_guard<std::mutex> lock(mutex);
    std::size_t count = 0;
    for (const Outcome& outcome : outcomes)
        count += outcome.name == name ? 1 : 0;
    return count;
}

void TaskRecorder::onFailed(const Poco::AutoPtr<Poco::TaskFailedNotification>& notification)
{
    Outcome failure;
    failure.name = notification->task()->name();
    failure.failed = true;
    failure.failure = notification->reason().message();
    failure.exceptionName = notification->reason().name();
    std::lock_guard<std::mutex> lock(mutex);
    failures.push_back(failure);
}

void TaskRecorder::onFinished(const Poco::AutoPtr<Poco::TaskFinishedNotification>& notification)
{
    const auto* task = dynamic_cast<const Zida::ContentTask*>(notification->task());
    ASSERT_NE(task, nullptr);
    Outcome outcome;
    outcome.name = task->name();
    outcome.result = task->result();
    outcome.message = task->message();
    std::lock_guard<std::mutex> lock(mutex);
    // The failure of a run is announced just before its end.
    if (!failures.empty() && failures.back().name == outcome.name) {
        outcome.failed = true;
        outcome.failure = failures.back().failure;
        outcome.exceptionName = failures.back().exceptionName;
        // Taken out so that a later successful run of the same name is not marked as failed.
        failures.pop_back();
    }
    outcomes.push_back(outcome);
}

} // namespace VornTest
