/*
 * Tests the local key-value store of user data and the thread that synchronises it. Reads and
 * writes are checked directly against the database. For the thread, a counting function takes the
 * place of the real exchange, and the tests look at how the thread is blocked: waiting without a
 * deadline means idle, waiting with one means it sits out a delay. Checking for idleness before
 * comparing counts avoids fixed sleeps and catches surplus calls.
 */
#include "ManagerTestSupport.h"

#include "manager/UserData.h"

#include "support/Polling.h"
#include "support/ThreadWait.h"

#include <Poco/Data/Statement.h>
#include <Poco/Timestamp.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>

using namespace Poco::Data::Keywords;
using VornTest::ThreadWait;
using Zida::UserData;

namespace {

// Counts the synchronisations the user-data thread runs and answers each
// with the next of the given results (the last one repeats).
class SyncCounter {
public:
    // There must be at least one result, since the last one is looked up by index.
    explicit SyncCounter(std::vector<bool> results = {true}) : _results(std::move(results)) {}

    // The returned function refers to this counter, so the counter must outlive the UserData that
    // calls it. The tests declare the counter first, which destroys it last.
    UserData::Synchroniser synchroniser()
    {
        return [this] {
            std::lock_guard<std::mutex> lock(_mutex);
            // For {false, false, true} the calls use the indexes 0, 1, 2, 2 and so on: past the
            // end the last result stays in force.
            const bool result = _results[std::min(_calls, int(_results.size()) - 1)];
            ++_calls;
            _changed.notify_all();
            return result;
        };
    }

    // Waits (up to 10 s, a safety net, not a measurement) for at least n calls.
    bool waitFor(int n)
    {
        std::unique_lock<std::mutex> lock(_mutex);
        // The count is tested before waiting, so calls made earlier are not missed.
        return _changed.wait_for(lock, std::chrono::seconds(10), [&] { return _calls >= n; });
    }

    int calls()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _calls;
    }

private:
    std::vector<bool> _results;
    std::mutex _mutex;
    std::condition_variable _changed;
    int _calls = 0;
};

class UserDataStore : public ::testing::Test {
protected:
    // The tables must exist before a test writes its first row.
    void SetUp() override { fixture.manager->initDataBase(); }

    // A user data with the counter's synchroniser, and the thread it starts:
    // the one thread that appears while it is made.
    std::unique_ptr<UserData> startUserData(SyncCounter& counter)
    {
        // Threads already running are noted first and subtracted, which leaves the new one.
        const std::set<pid_t> before = VornTest::processThreads();
        auto data = std::make_unique<UserData>(fixture.manager.get(), counter.synchroniser());
        std::set<pid_t> started;
        for (pid_t thread : VornTest::processThreads())
            if (before.count(thread) == 0)
                started.insert(thread);
        // ASSERT can't be used in a function that returns a value, so a wrong count is recorded
        // and the thread id falls back to 0.
        EXPECT_EQ(started.size(), 1u) << "threads started with the user data";
        syncThread = started.empty() ? 0 : *started.begin();
        return data;
    }

    // Waits (machine deadline) until the user-data thread waits for its
    // next trigger with no deadline: whatever it was woken for is done.
    bool waitsForTheNextTrigger()
    {
        return VornTest::waitUntil([&] { return VornTest::threadWait(syncThread) == ThreadWait::Condition; });
    }

    VornTest::ManagerFixture fixture;
    pid_t syncThread = 0;
};

} // namespace

TEST_F(UserDataStore, writesAndReadsTextsIntegersAndFlags)
{
    UserData& data = *fixture.manager->userData();
    data.write("12345/rating", "4.5");
    data.writeInt("12345/UsageLength", 3600);
    data.writeBool("__global/playShuffle", true);
    data.writeBool("__global/playRepeat", false);

    EXPECT_EQ(data.read("12345/rating"), "4.5");
    EXPECT_EQ(data.read("12345/UsageLength"), "3600");
    EXPECT_EQ(data.readInt("12345/UsageLength"), 3600);
    EXPECT_EQ(data.read("__global/playShuffle"), "1");
    EXPECT_EQ(data.read("__global/playRepeat"), "0");
    EXPECT_EQ(data.read("missing"), "");
}

TEST_F(UserDataStore, writeStampsTheRowWithTheCurrentSecond)
{
    const Poco::Int64 before = Poco::Timestamp().epochMicroseconds() / 1000000;
    fixture.manager->userData()->write("a/b", "c");
    // The time is taken on both sides of the write, so a second that ticks over in between can't
    // fail the test. If the row were missing, modified would stay 0 and fail the lower bound.
    const Poco::Int64 after = Poco::Timestamp().epochMicroseconds() / 1000000;
    Poco::Int64 modified = 0;
    Poco::Data::Session session(fixture.manager->getSession());
    session << "SELECT modified FROM UserData WHERE name='a/b'", into(modified), now;
    EXPECT_GE(modified, before);
    EXPECT_LE(modified, after);
}

struct FlagCase {
    const char* text;
    bool value;
};

void PrintTo(const FlagCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class UserDataFlag : public UserDataStore, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(UserDataFlag, isTrueOnlyForANonZeroInteger)
{
    fixture.manager->userData()->write("flag", GetParam().text);
    EXPECT_EQ(fixture.manager->userData()->readBool("flag"), GetParam().value);
}

// Text that doesn't parse as an integer counts as false, the empty text included. "1,000" is
// accepted as a number despite its comma.
INSTANTIATE_TEST_SUITE_P(Texts, UserDataFlag, ::testing::Values(
    FlagCase{"0", false}, FlagCase{"", false}, FlagCase{"abc", false},
    FlagCase{"1", true}, FlagCase{"2", true}, FlagCase{"1,000", true}));

TEST_F(UserDataStore, removeDeletesOnlyThatEntry)
{
    UserData& data = *fixture.manager->userData();
    data.write("a/rating", "1");
    data.write("b/rating", "2");
    data.remove("a/rating");
    EXPECT_EQ(data.read("a/rating"), "");
    EXPECT_EQ(data.read("b/rating"), "2");
}

TEST_F(UserDataStore, writesWaitForTheDelayAndSyncAsyncSynchronisesOnceAtOnce)
{
    SyncCounter counter;
    auto data = startUserData(counter);
    ASSERT_TRUE(waitsForTheNextTrigger()) << "the thread never waited for a first trigger";
    data->write("a/rating", "1");
    data->write("a/rating", "2");
    // Woken by the writes, the thread waits out their delay; had they been
    // due at once, it would have synchronised before it waited again.
    ASSERT_TRUE(VornTest::waitUntil([&] {
        return VornTest::threadWait(syncThread) == ThreadWait::ConditionWithDeadline || counter.calls() != 0;
    }));
    // Two writes have been made, and neither may have caused an exchange while the delay runs.
    EXPECT_EQ(counter.calls(), 0);

    data->syncAsync();
    ASSERT_TRUE(counter.waitFor(1));
    // Waiting until the thread is idle again gives a second, unwanted exchange the chance to be
    // counted.
    ASSERT_TRUE(waitsForTheNextTrigger());
    EXPECT_EQ(counter.calls(), 1);
}

TEST_F(UserDataStore, failedSynchronisationIsRetriedUntilOneSucceeds)
{
    // Two failures and a success: the thread should stop after the third call, although a false
    // result makes it try again.
    SyncCounter counter({false, false, true});
    auto data = startUserData(counter);
    data->syncAsync();
    // Each trigger cuts the pause before the next attempt short.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        // The trigger must follow the attempt it belongs to; sent earlier, it couldn't shorten the
        // pause after it.
        ASSERT_TRUE(counter.waitFor(attempt));
        data->syncAsync();
    }
    ASSERT_TRUE(counter.waitFor(3));
    ASSERT_TRUE(waitsForTheNextTrigger());
    EXPECT_EQ(counter.calls(), 3);
}

TEST_F(UserDataStore, aFailingSynchronisationIsTriedTenTimesThenWaitsForTheNextTrigger)
{
    // The single false repeats for good, so no attempt can succeed and just the limit ends the
    // round.
    SyncCounter counter({false});
    auto data = startUserData(counter);
    data->syncAsync();
    for (int attempt = 1; attempt <= UserData::SYNC_ATTEMPTS; ++attempt) {
        ASSERT_TRUE(counter.waitFor(attempt));
        data->syncAsync(); // ends the pause after this attempt early
    }
    ASSERT_TRUE(waitsForTheNextTrigger());
    EXPECT_EQ(counter.calls(), UserData::SYNC_ATTEMPTS);

    // Giving up isn't final: a new trigger must lead to at least one more attempt.
    data->syncAsync();
    EXPECT_TRUE(counter.waitFor(UserData::SYNC_ATTEMPTS + 1));
}

TEST_F(UserDataStore, destroyingWhileASyncIsPendingEndsWithoutSynchronising)
{
    SyncCounter counter;
    {
        UserData data(fixture.manager.get(), counter.synchroniser());
        data.write("a/rating", "1");
        data.triggerSync(UserData::SYNC_DELAY_SECONDS);
    }
    // The delayed exchange is dropped on destruction, not hurried through.
    EXPECT_EQ(counter.calls(), 0);
}

TEST_F(UserDataStore, aTriggerArrivingDuringAnExchangeIsKeptForTheNextOne)
{
    // The function below needs the address of the object it is passed to, which doesn't exist yet.
    // It is atomic because the test thread sets it and the user-data thread reads it.
    std::atomic<UserData*> self{nullptr};
    std::atomic<int> calls{0};
    SyncCounter counter;
    auto inner = counter.synchroniser();
    // Declared after the things its function captures, so it is destroyed before them.
    UserData data(fixture.manager.get(), [&] {
        // Just the first call triggers again; otherwise each exchange would cause another without
        // end.
        if (calls++ == 0)
            self.load()->syncAsync(); // a write's trigger while this exchange runs
        return inner();
    });
    // Must come before syncAsync, because the first exchange dereferences the pointer.
    self = &data;
    data.syncAsync();
    // The test triggers once itself, so a second call can stem just from the trigger sent during
    // the first.
    EXPECT_TRUE(counter.waitFor(2));
}
