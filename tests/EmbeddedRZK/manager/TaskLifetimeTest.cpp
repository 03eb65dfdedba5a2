// A content task started on the manager belongs to it: it is deleted once,
// when both the start and the run are over, and at once when the pool
// refuses it.
#include "ManagerTestSupport.h"

#include "manager/ContentTask.h"

#include <Poco/Event.h>
#include <Poco/Exception.h>

#include <gtest/gtest.h>

#include <atomic>

using Zida::ContentTask;

namespace {

// Runs until it is let go, and counts its deletions.
class HeldTask : public ContentTask {
public:
    HeldTask(std::atomic<int>& deleted, Poco::Event& leave)
        : ContentTask("HeldTask")
        , _deleted(deleted)
        , _leave(leave)
    {
    }
    ~HeldTask() override { ++_deleted; }

    void runTask() override { _leave.wait(); }

private:
    std::atomic<int>& _deleted;
    Poco::Event& _leave;
};

class TaskLifetime : public ::testing::Test {
protected:
    ~TaskLifetime() override
    {
        leave.set();
        fixture.manager->waitForTasks();
    }

    HeldTask* newTask() { return new HeldTask(deleted, leave); }

    VornTest::ManagerFixture fixture;
    std::atomic<int> deleted{0};
    Poco::Event leave{Poco::Event::EVENT_MANUALRESET};
};

TEST_F(TaskLifetime, aTaskLivesUntilItsRunEndsAndIsDeletedOnce)
{
    fixture.manager->start(newTask());
    EXPECT_EQ(deleted, 0);
    leave.set();
    fixture.manager->waitForTasks();
    EXPECT_EQ(deleted, 1);
}

TEST_F(TaskLifetime, aTaskThePoolRefusesIsDeletedOnceByTheStart)
{
    // The manager's pool runs at most this many tasks at once.
    const int poolCapacity = 16;
    for (int i = 0; i < poolCapacity; ++i)
        fixture.manager->start(newTask());
    EXPECT_THROW(fixture.manager->start(newTask()), Poco::NoThreadAvailableException);
    EXPECT_EQ(deleted, 1);
    leave.set();
    fixture.manager->waitForTasks();
    EXPECT_EQ(deleted, poolCapacity + 1);
}

} // namespace
