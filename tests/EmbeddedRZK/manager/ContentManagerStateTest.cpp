/*
 * Publishes item changes, statuses and user actions on a content manager and checks which events
 * reach a listener, in what order and on which thread. A test puts the manager into a state,
 * attaches an EventLog, makes the calls under test and compares the log's texts with an exact
 * sequence. The central rule is that an item change the state does not allow is held, and that
 * held changes come back later as one list reset. The remaining tests cover the starting values,
 * the single preferences and user data objects, and the destructor's wait for running tasks.
 */
#include "ManagerTestSupport.h"

#include "manager/Preferences.h"
#include "manager/UserData.h"

#include <Poco/Delegate.h>
#include <Poco/Event.h>
#include <Poco/Task.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using Zida::ContentItemChange;
using Zida::ContentManager;

namespace {

// Records every event of a manager, in the order they arrive, as short texts.
class EventLog {
public:
    // Recording starts here, so whatever the manager raised earlier is not in the log. Declare the
    // log after its manager: it is then destroyed first and can still unsubscribe from a living
    // object.
    explicit EventLog(ContentManager& manager) : _manager(manager)
    {
        _manager.itemChanged += Poco::delegate(this, &EventLog::onItem);
        _manager.statusChanged += Poco::delegate(this, &EventLog::onStatus);
        _manager.cloudStatusChanged += Poco::delegate(this, &EventLog::onCloud);
    }
    ~EventLog()
    {
        // Poco compares delegates by target object and method, so these newly built ones remove
        // the ones the constructor added.
        _manager.itemChanged -= Poco::delegate(this, &EventLog::onItem);
        _manager.statusChanged -= Poco::delegate(this, &EventLog::onStatus);
        _manager.cloudStatusChanged -= Poco::delegate(this, &EventLog::onCloud);
    }

    std::vector<std::string> entries;
    // Filled together with changes, so the same index in both belongs to one event.
    std::vector<std::thread::id> itemThreads;
    std::vector<ContentItemChange> changes;

private:
    // Runs on whichever thread publishes the change and takes no lock. A test that publishes from
    // another thread must join it before it reads the log.
    void onItem(const void*, const ContentItemChange& change)
    {
        // The change type is logged as its number, so the expected texts below depend on the order
        // of the enum: a list reset reads "item 0". The statuses work alike, with Updating as
        // "status 3" and Ready as "status 4".
        entries.push_back("item " + std::to_string(change.type));
        itemThreads.push_back(std::this_thread::get_id());
        changes.push_back(change);
    }
    void onStatus(const void*, const ContentManager::Status& status)
    {
        entries.push_back("status " + std::to_string(status));
    }
    void onCloud(const void*, const ContentManager::CloudStatus& status)
    {
        entries.push_back("cloud " + std::to_string(status));
    }

    ContentManager& _manager;
};

} // namespace

TEST(ContentManager, startsCreatedWithNothingRunningAndThirteenScanExtensions)
{
    ContentManager manager;
    EXPECT_EQ(manager.status(), ContentManager::Created);
    EXPECT_EQ(manager.cloudStatus(), ContentManager::CloudUnavailable);
    EXPECT_EQ(manager.queueStatus(), ContentManager::QueueIdle);
    EXPECT_EQ(manager.scanFileExtensions().size(), 13u);
    EXPECT_EQ(manager.zipExtensions().size(), 9u);
    EXPECT_EQ(manager.imageSize(), 128);
}

// One state and one change published in it. The signingOut value goes to holdItemChanges, and
// delivered tells whether the change must arrive at once, not whether it is made up for later.
struct HoldingCase {
    const char* name;
    ContentManager::Status status;
    bool signingOut;
    ContentItemChange::ChangeType type;
    bool delivered;
};

// GoogleTest finds this overload by argument type and prints the case name in a failure instead of
// the raw bytes of the struct.
void PrintTo(const HoldingCase& c, std::ostream* os) { *os << c.name; }

class ItemChangeHolding : public ::testing::TestWithParam<HoldingCase> {};

TEST_P(ItemChangeHolding, deliversOnlyWhatTheStateAllows)
{
    const HoldingCase& c = GetParam();
    ContentManager manager;
    manager.setStatus(c.status);
    manager.holdItemChanges(c.signingOut);
    EventLog log(manager);

    manager.notifyItemChange(nullptr, c.type, "text");

    EXPECT_EQ(log.changes.size(), c.delivered ? 1u : 0u);
    if (c.delivered) {
        EXPECT_EQ(log.changes[0].message, "text");
    }
}

// Two levels of holding show in these rows. While the manager is initialising or updating, changes
// to the list itself are held, but download progress, start and state still pass. With the
// sign-out hold set, download events are held too, even when the status is Ready, as the last row
// shows.
INSTANTIATE_TEST_SUITE_P(States, ItemChangeHolding, ::testing::Values(
    HoldingCase{"changedWhileReady", ContentManager::Ready, false, ContentItemChange::Changed, true},
    HoldingCase{"addedWhileCreated", ContentManager::Created, false, ContentItemChange::Added, true},
    HoldingCase{"changedWhileUpdating", ContentManager::Updating, false, ContentItemChange::Changed, false},
    HoldingCase{"removedWhileInitialising", ContentManager::Initialising, false, ContentItemChange::Removed, false},
    HoldingCase{"resetWhileUpdating", ContentManager::Updating, false, ContentItemChange::ListReset, false},
    HoldingCase{"progressWhileInitialising", ContentManager::Initialising, false, ContentItemChange::DownloadProgress, true},
    HoldingCase{"downloadStartedWhileUpdating", ContentManager::Updating, false, ContentItemChange::DownloadStarted, true},
    HoldingCase{"stateWhileUpdating", ContentManager::Updating, false, ContentItemChange::DownloadStateChanged, true},
    HoldingCase{"progressWhileSigningOut", ContentManager::Updating, true, ContentItemChange::DownloadProgress, false},
    HoldingCase{"errorWhileSigningOut", ContentManager::Ready, true, ContentItemChange::DownloadError, false}),
    [](const ::testing::TestParamInfo<HoldingCase>& info) { return std::string(info.param.name); });

// Two held changes collapse into one reset without item or message, and it precedes the Ready
// status that releases it. The second round from Updating to Ready held nothing, so it adds only
// "status 3" and "status 4"; a hold that was not cleared after its release would show up as a
// second "item 0".
TEST(ContentManager, heldChangesBecomeOneListResetBeforeTheReadyStatus)
{
    ContentManager manager;
    manager.setStatus(ContentManager::Updating);
    EventLog log(manager);

    manager.notifyItemChange(nullptr, ContentItemChange::Changed, "");
    manager.notifyItemChange(nullptr, ContentItemChange::Added, "");
    manager.setStatus(ContentManager::Ready);
    manager.setStatus(ContentManager::Updating);
    manager.setStatus(ContentManager::Ready);

    EXPECT_EQ(log.entries, (std::vector<std::string>{"item 0", "status 4", "status 3", "status 4"}));
    ASSERT_EQ(log.changes.size(), 1u);
    EXPECT_EQ(log.changes[0].item, nullptr);
    EXPECT_TRUE(log.changes[0].message.empty());
}

TEST(ContentManager, signOutReleasesItsHeldChangesWhenItEnds)
{
    ContentManager manager;
    manager.setStatus(ContentManager::Ready);
    EventLog log(manager);

    manager.setStatus(ContentManager::Updating);
    manager.holdItemChanges(true);
    // Progress would pass while merely updating, as the table above shows, so only the sign-out
    // hold can keep it back here. The log then has the reset between the two statuses: after the
    // hold was set and before Ready is announced.
    manager.notifyItemChange(nullptr, ContentItemChange::DownloadProgress, "");
    manager.holdItemChanges(false);
    manager.setStatus(ContentManager::Ready);

    EXPECT_EQ(log.entries, (std::vector<std::string>{"status 3", "item 0", "status 4"}));
}

// An error is not held by Updating, and it does more than reach the listener: the manager also
// turns its queue status to QueueError and keeps the message as the queue error.
TEST(ContentManager, downloadErrorWhileUpdatingIsDeliveredAndStopsTheQueue)
{
    ContentManager manager;
    manager.setStatus(ContentManager::Updating);
    EventLog log(manager);

    manager.notifyItemChange(nullptr, ContentItemChange::DownloadError, "Disk full");

    ASSERT_EQ(log.changes.size(), 1u);
    EXPECT_EQ(log.changes[0].type, ContentItemChange::DownloadError);
    EXPECT_EQ(manager.queueStatus(), ContentManager::QueueError);
    EXPECT_EQ(manager.queueError(), "Disk full");
}

TEST(ContentManager, sameStatusRaisesNothingAndReleasesNothing)
{
    ContentManager manager;
    manager.setStatus(ContentManager::Updating);
    // Held before the log is attached. Setting Updating again must neither raise a status nor
    // release this change; it has to survive until the real step to Ready.
    manager.notifyItemChange(nullptr, ContentItemChange::Changed, "");
    EventLog log(manager);

    manager.setStatus(ContentManager::Updating);
    EXPECT_TRUE(log.entries.empty());

    manager.setStatus(ContentManager::Ready);
    EXPECT_EQ(log.entries, (std::vector<std::string>{"item 0", "status 4"}));
}

// A new manager starts as CloudUnavailable, so the first call is a change, the second repeats it
// and the third goes back: three calls, two entries.
TEST(ContentManager, cloudStatusIsRaisedOnlyWhenItChanges)
{
    ContentManager manager;
    EventLog log(manager);
    manager.setCloudStatus(ContentManager::CloudAvailable);
    manager.setCloudStatus(ContentManager::CloudAvailable);
    manager.setCloudStatus(ContentManager::CloudUnavailable);
    EXPECT_EQ(log.entries, (std::vector<std::string>{"cloud 3", "cloud 0"}));
}

TEST(ContentManager, eventsArriveOnThePublishingThread)
{
    ContentManager manager;
    manager.setStatus(ContentManager::Ready);
    EventLog log(manager);
    std::thread::id publisher;
    std::thread worker([&] {
        // Written by the worker and read only after the join, which makes the plain variable and
        // the unlocked log readable here.
        publisher = std::this_thread::get_id();
        manager.notifyItemChange(nullptr, ContentItemChange::DownloadProgress, "");
    });
    worker.join();
    ASSERT_EQ(log.itemThreads.size(), 1u);
    EXPECT_EQ(log.itemThreads[0], publisher);
    EXPECT_NE(log.itemThreads[0], std::this_thread::get_id());
}

TEST(ContentManager, userActionCarriesItsValuesToTheListener)
{
    ContentManager manager;
    std::vector<Zida::UserAction> received;
    Poco::BasicEvent<const Zida::UserAction>& event = manager.userActionRequired;
    // A Poco delegate needs an object and a member function, hence this small local receiver. It
    // is destroyed before the manager, so its delegate has to be removed first.
    struct Sink {
        std::vector<Zida::UserAction>* out;
        void on(const void*, const Zida::UserAction& action) { out->push_back(action); }
    } sink{&received};
    event += Poco::delegate(&sink, &Sink::on);
    manager.requestUserAction(Zida::UserAction::SoftwareUpdateRequired, "Newer version", "https://example.test/app");
    event -= Poco::delegate(&sink, &Sink::on);

    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].type, Zida::UserAction::SoftwareUpdateRequired);
    EXPECT_EQ(received[0].message, "Newer version");
    EXPECT_EQ(received[0].url, "https://example.test/app");
}

TEST(ContentManager, preferencesAndUserDataExistOnceEvenWhenFirstAskedConcurrently)
{
    VornTest::ManagerFixture fixture;
    // Sized up front so that each thread writes only its own element and the vectors need no lock.
    std::vector<Zida::Preferences*> preferences(8);
    std::vector<Zida::UserData*> userData(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        // The index is captured by value because the loop goes on changing its variable while the
        // threads run.
        threads.emplace_back([&, i] {
            preferences[i] = fixture.manager->preferences();
            userData[i] = fixture.manager->userData();
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int i = 1; i < 8; ++i) {
        EXPECT_EQ(preferences[i], preferences[0]);
        EXPECT_EQ(userData[i], userData[0]);
    }
}

namespace {

// Announces that it runs, sleeps for 200 ms and only then sets the flag, so a destructor that did
// not wait would leave the flag false. The event and the flag are held by reference and must
// outlive the task.
class SlowTask : public Poco::Task {
public:
    SlowTask(Poco::Event& started, std::atomic<bool>& finished)
        : Poco::Task("SlowTask"), _started(started), _finished(finished) {}
    void runTask() override
    {
        _started.set();
        // Ignores cancellation, as the manager's tasks do.
        Poco::Thread::sleep(200);
        _finished = true;
    }

private:
    Poco::Event& _started;
    std::atomic<bool>& _finished;
};

} // namespace

TEST(ContentManager, destructionWaitsForRunningTasks)
{
    Poco::Event started;
    std::atomic<bool> finished{false};
    {
        ContentManager manager;
        manager.start(new SlowTask(started, finished));
        // Makes sure the task is already inside runTask when the block ends. Without this wait the
        // manager could be destroyed before the task had begun, and the test would say nothing
        // about running tasks.
        started.wait();
    }
    EXPECT_TRUE(finished);
}
