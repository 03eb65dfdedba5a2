// The library's observers never run while the publishing thread holds one
// of the library's locks: what is published inside a hold (a catalogue
// transaction opens one) waits, in order, until the outermost hold ends.
#include "ManagerTestSupport.h"

#include "item/ContentItemChange.h"
#include "manager/DBTransaction.h"
#include "manager/PublicationHold.h"

#include <Poco/Delegate.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using Zida::ContentItemChange;
using Zida::PublicationHold;

namespace {

TEST(PublicationHold, runsAtOnceWithoutAHold)
{
    std::vector<std::string> log;
    // With no hold open, publish() runs the function before it returns, so the log can be checked
    // on the next line.
    PublicationHold::publish([&] { log.push_back("published"); });
    EXPECT_EQ(log, std::vector<std::string>{"published"});
}

TEST(PublicationHold, waitsInOrderUntilTheOutermostHoldEnds)
{
    // Declared outside the block because the waiting functions run as the outer hold is destroyed
    // and still write to it.
    std::vector<std::string> log;
    {
        PublicationHold outer;
        PublicationHold::publish([&] { log.push_back("first"); });
        {
            // Ending this nested hold must deliver nothing, since the outer one is still open.
            PublicationHold inner;
            PublicationHold::publish([&] { log.push_back("second"); });
        }
        EXPECT_TRUE(log.empty()) << "an inner hold delivered";
        PublicationHold::publish([&] { log.push_back("third"); });
        // Written directly while the hold is open, so it comes before the three published entries,
        // which then follow in the order they were published.
        log.push_back("hold ends");
    }
    EXPECT_EQ(log, (std::vector<std::string>{"hold ends", "first", "second", "third"}));
}

TEST(PublicationHold, holdsOnlyItsOwnThread)
{
    std::vector<std::string> log;
    PublicationHold hold;
    // This thread's hold stays open throughout. The other thread has none, so its publication has
    // run by the time join() returns, which also makes reading the log free of a race.
    std::thread other([&] { PublicationHold::publish([&] { log.push_back("other thread"); }); });
    other.join();
    EXPECT_EQ(log, std::vector<std::string>{"other thread"});
}

TEST(PublicationHold, aFailingPublicationLeavesTheOthersToRun)
{
    std::vector<std::string> log;
    {
        PublicationHold hold;
        // The exception is thrown while the hold's destructor delivers. It must be caught there,
        // since a destructor that lets one escape ends the program by default, and the next
        // publication must still get its turn.
        PublicationHold::publish([] { throw Poco::Exception("observer failed"); });
        PublicationHold::publish([&] { log.push_back("after"); });
    }
    EXPECT_EQ(log, std::vector<std::string>{"after"});
}

// An item change made inside a catalogue transaction reaches its observer
// once the database lock is free again: another thread can take it then.
class TransactionObserver : public ::testing::Test {
protected:
    TransactionObserver()
    {
        // The setup is done before the subscription, so changes raised by it cannot end up in
        // seen.
        manager().initDataBase();
        manager().setStatus(Zida::ContentManager::Ready);
        manager().itemChanged += Poco::delegate(this, &TransactionObserver::onChange);
    }
    // Poco compares delegates by object and method, so a newly built one removes the one added in
    // the constructor. This happens before the members are destroyed.
    ~TransactionObserver() override { manager().itemChanged -= Poco::delegate(this, &TransactionObserver::onChange); }

    Zida::ContentManager& manager() { return *fixture.manager; }

    void onChange(const void*, const ContentItemChange& change)
    {
        bool lockFree = false;
        // The lock is tried from another thread because a lock that its owner may take again would
        // look free to the publishing thread. The join makes the result ready to read.
        std::thread other([&] {
            lockFree = manager().databaseLock().tryLock();
            if (lockFree)
                manager().databaseLock().unlock();
        });
        other.join();
        seen.emplace_back(change.type, lockFree);
    }

    VornTest::ManagerFixture fixture;
    std::vector<std::pair<ContentItemChange::ChangeType, bool>> seen;
};

TEST_F(TransactionObserver, hearsOfAChangeOnlyAfterTheTransactionLetGoOfTheLock)
{
    {
        // The block ends the transaction before the check below; the changes are published while
        // it is still open.
        Zida::DBTransaction transaction(manager());
        manager().notifyItemChange(nullptr, ContentItemChange::DownloadStateChanged, std::string());
        manager().notifyItemChange(nullptr, ContentItemChange::ListReset, std::string());
        EXPECT_TRUE(seen.empty()) << "an observer ran inside the transaction";
        transaction.commit();
    }
    // Both changes arrive in the order of their publication, each with the lock free for another
    // thread.
    EXPECT_EQ(seen, (std::vector<std::pair<ContentItemChange::ChangeType, bool>>{
                        {ContentItemChange::DownloadStateChanged, true}, {ContentItemChange::ListReset, true}}));
}

} // namespace
