/*
 * Checks how the manager's events and task notifications reach a delegate and a follower of one
 * task name. Scripted tasks end or throw as told, and RecordingDelegate turns the calls it gets
 * into text lines that a test compares as a list. The events are raised by the test itself, while
 * a task's end has to be waited for, through the delegate's event or a TaskWaiter. Listeners are
 * therefore created before the task they watch is started.
 */
#include "ManagerTestSupport.h"
#include "TaskWaiter.h"

#include "manager/ContentManagerDelegate.h"

#include <Poco/Event.h>
#include <Poco/Exception.h>

#include <gtest/gtest.h>

#include <mutex>
#include <ostream>
#include <string>
#include <vector>

using Zida::ContentManager;
using Zida::ContentTask;

namespace {

// A task that ends with the given result and text, or throws the given
// message.
class ScriptedTask : public ContentTask {
public:
    // An empty thrown text means that the task ends normally.
    ScriptedTask(const std::string& name, Result result, const std::string& text, const std::string& thrown = "")
        : ContentTask(name)
        , _setResult(result)
        , _setText(text)
        , _thrown(thrown)
    {
    }

    void runTask() override
    {
        // Result and text are set before the throw, so a failing task still carries its own
        // values. The delegate then hears two different pairs: the failure with the exception's
        // text, and the finish with these.
        _result = _setResult;
        _message = _setText;
        if (!_thrown.empty())
            throw Poco::IOException(_thrown);
    }

private:
    Result _setResult;
    std::string _setText;
    std::string _thrown;
};

// Everything a delegate is told, as one line per call.
class RecordingDelegate : public Zida::ContentManagerDelegate {
public:
    RecordingDelegate(ContentManager& manager, bool events, bool tasks)
        : ContentManagerDelegate(manager, events, tasks)
    {
    }
    // Unsubscribing here, not in a base destructor, matters because the mutex, the list and the
    // overrides of this class are gone by the time a base destructor runs.
    ~RecordingDelegate() override { unsubscribe(); }

    void onContentItemChanged(const Zida::ContentItemChange& change) override
    {
        record("item " + std::to_string(change.type));
    }
    void onStatusChanged(const ContentManager::Status& status) override { record("status " + std::to_string(status)); }
    void onCloudStatusChanged(const ContentManager::CloudStatus& status) override
    {
        record("cloud " + std::to_string(status));
    }
    void onCategoriesChanged(const bool& value) override { record(value ? "categories 1" : "categories 0"); }
    void onUserActionRequired(const Zida::UserAction& action) override
    {
        record("action " + std::to_string(action.type));
    }
    void onContentTaskStarted(const std::string& name) override { record("started " + name); }
    void onContentTaskFailed(const std::string& name, ContentManager::ContentTaskResult result,
        const std::string& text) override
    {
        record("failed " + name + " " + std::to_string(result) + " " + text);
    }
    void onContentTaskFinished(const std::string& name, ContentManager::ContentTaskResult result,
        const std::string& text) override
    {
        // The line is recorded before the event is set, so a test that wakes from the wait finds
        // it in calls().
        record("finished " + name + " " + std::to_string(result) + " " + text);
        finished.set();
    }

    // Returns a copy made under the lock, because task calls may arrive on another thread while
    // the test reads.
    std::vector<std::string> calls() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return seen;
    }

    // Auto-reset lets one finish release one wait; the next wait needs another finish.
    Poco::Event finished{Poco::Event::EVENT_AUTORESET};

private:
    void record(const std::string& call)
    {
        std::lock_guard<std::mutex> lock(mutex);
        seen.push_back(call);
    }

    mutable std::mutex mutex;
    std::vector<std::string> seen;
};

class ObserverAdapters : public ::testing::Test {
protected:
    ContentManager& manager() { return *fixture.manager; }

    // Raises one event of each kind the delegate handles, in a fixed order that the expected list
    // repeats. The null item and empty texts suffice because the delegate records only the type
    // numbers.
    void raiseEveryEvent()
    {
        manager().setStatus(ContentManager::Ready);
        manager().setCloudStatus(ContentManager::CloudOffline);
        manager().notifyItemChange(nullptr, Zida::ContentItemChange::Changed, std::string());
        manager().requestUserAction(Zida::UserAction::SignInRequired, std::string(), std::string());
        manager().categoriesUpdated.notify(this, true);
    }

    // Runs a task on the manager and waits until a follower of its name saw
    // it end.
    void run(ScriptedTask* task)
    {
        // The waiter has to exist before start(), or a quick task could end unheard. The name is
        // read while the task is still in the caller's hands.
        VornTest::TaskWaiter waiter(manager(), task->name());
        manager().start(task);
        // A failed ASSERT leaves only this function, so the calling test goes on after it.
        ASSERT_TRUE(waiter.waitForEnd());
    }

    VornTest::ManagerFixture fixture;
};

TEST_F(ObserverAdapters, eventsBecomeCallsInTheirOwnKind)
{
    RecordingDelegate delegate(manager(), true, false);
    raiseEveryEvent();
    // The list is compared without a wait, so the calls must have been made by the time
    // raiseEveryEvent() returns. The numbers pin the enum values too: Ready is 4, CloudOffline 2,
    // Changed 3 and SignInRequired 1.
    EXPECT_EQ(delegate.calls(),
        (std::vector<std::string>{"status 4", "cloud 2", "item 3", "action 1", "categories 1"}));
}

TEST_F(ObserverAdapters, aDelegateHearsNothingOnceDestroyed)
{
    auto delegate = std::make_unique<RecordingDelegate>(manager(), true, true);
    delegate.reset();
    // A destroyed subscription would crash or record into freed memory.
    raiseEveryEvent();
    // The witness listens to tasks only and is created after the events. Its finish call shows
    // that a task's notifications went out after the first delegate was gone.
    RecordingDelegate witness(manager(), false, true);
    manager().start(new ScriptedTask("Later", ContentTask::Succeeded, ""));
    ASSERT_TRUE(witness.finished.tryWait(20000));
}

TEST_F(ObserverAdapters, aDelegateWithoutFlagsSubscribesToNothing)
{
    RecordingDelegate silent(manager(), false, false);
    // The silent delegate has nothing to wait for, so a second one that does hear tasks tells when
    // the run is over.
    RecordingDelegate tasks(manager(), false, true);
    raiseEveryEvent();
    manager().start(new ScriptedTask("Quiet", ContentTask::Succeeded, ""));
    ASSERT_TRUE(tasks.finished.tryWait(20000));
    EXPECT_TRUE(silent.calls().empty());
}

TEST_F(ObserverAdapters, aFailingTaskIsReportedAsFailedThenFinished)
{
    RecordingDelegate delegate(manager(), false, true);
    manager().start(new ScriptedTask("Broken", ContentTask::Finished, "own text", "disk gone"));
    ASSERT_TRUE(delegate.finished.tryWait(20000));
    // The failure carries result 1 (Failed) and the exception's text, the finish carries 3
    // (Finished) and the task's own text. The finish comes even after a throw, which is why
    // waiting for it is enough in both cases.
    EXPECT_EQ(delegate.calls(),
        (std::vector<std::string>{"started Broken", "failed Broken 1 disk gone", "finished Broken 3 own text"}));
}

TEST_F(ObserverAdapters, aFollowerRecordsTheFailureAndKeepsItPastTheEnd)
{
    VornTest::TaskWaiter waiter(manager(), "Broken");
    manager().start(new ScriptedTask("Broken", ContentTask::Finished, "own text", "disk gone"));
    ASSERT_TRUE(waiter.waitForEnd());
    EXPECT_TRUE(waiter.taskFailed());
    // The later finish reports Finished and "own text", and must not overwrite what the failure
    // recorded.
    EXPECT_EQ(waiter.taskResult(), ContentTask::Failed);
    EXPECT_EQ(waiter.taskResultText(), "disk gone");
    EXPECT_EQ(waiter.started, 1);
    EXPECT_EQ(waiter.finished, 1);
}

TEST_F(ObserverAdapters, aFollowerRecordsWhatACompletedTaskSet)
{
    VornTest::TaskWaiter waiter(manager(), "Done");
    manager().start(new ScriptedTask("Done", ContentTask::ServiceFailed, "service said no"));
    ASSERT_TRUE(waiter.waitForEnd());
    // The task set ServiceFailed without throwing. taskFailed() follows the failure notification,
    // not the result value, so it stays false although the result counts as an error.
    EXPECT_FALSE(waiter.taskFailed());
    EXPECT_EQ(waiter.taskResult(), ContentTask::ServiceFailed);
    EXPECT_EQ(waiter.taskResultText(), "service said no");
}

TEST_F(ObserverAdapters, aSecondRunStartsWithACleanRecord)
{
    VornTest::TaskWaiter waiter(manager(), "Again");
    manager().start(new ScriptedTask("Again", ContentTask::Succeeded, "", "first run failed"));
    ASSERT_TRUE(waiter.waitForEnd());
    ASSERT_TRUE(waiter.taskFailed());
    // The same waiter is used again, so the flag and text left by the throwing first run have to
    // be cleared for the second.
    manager().start(new ScriptedTask("Again", ContentTask::Succeeded, "second"));
    ASSERT_TRUE(waiter.waitForEnd());
    EXPECT_FALSE(waiter.taskFailed());
    EXPECT_EQ(waiter.taskResult(), ContentTask::Succeeded);
    EXPECT_EQ(waiter.taskResultText(), "second");
}

struct OtherTask {
    const char* name;
    const char* followed; // what the helper follows
    const char* started;  // the task that runs
};

void PrintTo(const OtherTask& task, std::ostream* out)
{
    *out << task.name;
}

// Combines the fixture's run() with a parameter, so that each name pair becomes a test of its own.
class IgnoredTask : public ObserverAdapters, public ::testing::WithParamInterface<OtherTask> {};

TEST_P(IgnoredTask, leavesTheRecordAndHooksAlone)
{
    VornTest::TaskWaiter follower(manager(), GetParam().followed);
    // The task both sets an error and throws, so a follower that wrongly listened would show it in
    // its counters, flag, result and text. run() brings its own waiter for the started name, since
    // the follower under test gives no signal.
    run(new ScriptedTask(GetParam().started, ContentTask::ServiceFailed, "text", "thrown"));
    EXPECT_EQ(follower.started, 0);
    EXPECT_EQ(follower.finished, 0);
    EXPECT_FALSE(follower.taskFailed());
    EXPECT_EQ(follower.taskResult(), ContentTask::Succeeded);
    EXPECT_EQ(follower.taskResultText(), "");
}

// The last case follows a name that is a prefix of the started one, "ContentUpdate" against
// "ContentUpdateTask", so comparing only the beginning would not pass. The first follows an empty
// name, which must match nothing.
INSTANTIATE_TEST_SUITE_P(Cases, IgnoredTask,
    ::testing::Values(OtherTask{"nothingFollowed", "", "ContentUpdateTask"},
        OtherTask{"anotherName", "ContentAccountUpdateTask", "ContentUpdateTask"},
        OtherTask{"aLongerName", "ContentUpdate", "ContentUpdateTask"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ObserverAdapters, aStoppedFollowerHearsNoMore)
{
    VornTest::TaskWaiter follower(manager(), "Followed");
    // Stopped before the task starts; the separate waiter inside run() still hears the end, so the
    // zero count is read after a completed run.
    follower.stopMonitorTask();
    run(new ScriptedTask("Followed", ContentTask::Succeeded, ""));
    EXPECT_EQ(follower.started, 0);
}

TEST(ContentTaskResult, onlyFailuresCountAsErrors)
{
    using Delegate = Zida::ContentManagerDelegate;
    // Finished is not an error even though it differs from Succeeded, so a test for "not
    // Succeeded" would be wrong.
    EXPECT_FALSE(Delegate::isContentTaskResultError(ContentTask::Succeeded));
    EXPECT_TRUE(Delegate::isContentTaskResultError(ContentTask::Failed));
    EXPECT_TRUE(Delegate::isContentTaskResultError(ContentTask::ServiceFailed));
    EXPECT_FALSE(Delegate::isContentTaskResultError(ContentTask::Finished));
}

} // namespace
