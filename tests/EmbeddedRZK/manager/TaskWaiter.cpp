/*
 * Counts the starts and ends of one named task and signals each end to waitForEnd, which gives up
 * after 20 seconds.
 */
#include "TaskWaiter.h"

namespace VornTest {

TaskWaiter::TaskWaiter(Zida::ContentManager& manager, const std::string& taskName)
    : ContentManagerTaskHelper(manager)
{
    monitorTask(taskName);
}

TaskWaiter::~TaskWaiter()
{
    unsubscribe();
}

void TaskWaiter::onTargetTaskStarted()
{
    ++started;
}

void TaskWaiter::onTargetTaskFinished()
{
    // Counted before the signal, so a woken test already sees the new number.
    ++finished;
    ended.set();
}

bool TaskWaiter::waitForEnd()
{
    return ended.tryWait(20000);
}

} // namespace VornTest
