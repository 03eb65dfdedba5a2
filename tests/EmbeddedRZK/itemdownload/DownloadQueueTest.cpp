#include "DownloadTestHelpers.h"
#include "HeldDownloadHandler.h"

#include "files/Download.h"
#include "files/DownloadStream.h"
#include "net/NetworkSettings.h"
#include "support/Polling.h"

#include <Poco/Delegate.h>
#include <Poco/Exception.h>
#include <Poco/File.h>

#include <atomic>

using namespace ItemDownloadTest;
using Zida::ContentItem;
using Zida::ContentItemChange;
using Zida::ContentManager;
using Zida::Download;

namespace {

bool hasFinishedQueueChange(const std::vector<ContentItemChange>& changes)
{
    for (const auto& change : changes) {
        if (!change.item && change.type == ContentItemChange::DownloadStateChanged)
            return true;
    }
    return false;
}

} // namespace

using DownloadQueue = HeldDownloadHandler;

TEST_F(DownloadQueue, StartsQueuedItemsInContentIdOrderAndReportsTheEnd)
{
    ContentItem* second = addServiceItem("B", 2);
    ContentItem* first = addServiceItem("A", 1);
    second->setQueuePriority(ContentItem::Queued);
    first->setQueuePriority(ContentItem::Queued);
    EXPECT_EQ(manager->getQueuedCount(), 2u);

    manager->checkDownloadQueue(nullptr, true);
    const auto asked = requestsOf("download");
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(bodyOf(asked[0])->getValue<Poco::UInt64>("projectID"), 1u);

    ASSERT_TRUE(VornTest::waitUntil([&] {
        return first->StorageStatus == ContentItem::StoredLocally && second->StorageStatus == ContentItem::StoredLocally
            && manager->queueStatus() == ContentManager::QueueFinished;
    }));
    EXPECT_EQ(manager->getQueuedCount(), 0u);
    EXPECT_TRUE(hasFinishedQueueChange(changes()));
}

// The end of a download is the queue's at once: a service slow to take the
// report of the finished download does not keep the queue "downloading",
// which the quit asks about.
TEST_F(DownloadQueue, FinishesWithoutWaitingForTheServiceToTakeTheCompletionReport)
{
    ContentItem* item = addServiceItem("A", 1);
    item->setQueuePriority(ContentItem::Queued);
    standIn.holdOperation("report");
    manager->checkDownloadQueue(nullptr, true);
    EXPECT_TRUE(VornTest::waitUntil([&] { return manager->queueStatus() == ContentManager::QueueFinished; }))
        << "queue status " << manager->queueStatus();
    EXPECT_EQ(item->StorageStatus, ContentItem::StoredLocally);
    // The report is held unanswered now, the queue finished before it.
    EXPECT_TRUE(VornTest::waitUntil([&] { return standIn.heldReplies() == 1; }))
        << "the report was answered before the queue finished";
    standIn.releaseOperation("report");
}

TEST_F(DownloadQueue, ARequestedItemStartsEvenWhenNotQueued)
{
    ContentItem* item = addServiceItem("A", 1);
    manager->checkDownloadQueue(item, true);
    ASSERT_TRUE(item->download);
    EXPECT_EQ(requestsOf("download").size(), 1u);
}

TEST_F(DownloadQueue, AClientErrorDropsTheItemSilently)
{
    standIn.route("/gone", VornTest::standInReply(404, "no"));
    answerDownload(standIn.url("gone"));
    ContentItem* item = addServiceItem("A", 1);
    item->setQueuePriority(ContentItem::Queued);
    manager->checkDownloadQueue(nullptr, true);
    EXPECT_EQ(item->QueuePriority, ContentItem::NotQueued);
    EXPECT_NE(manager->queueStatus(), ContentManager::QueueError);
    for (const auto& change : changes())
        EXPECT_NE(change.type, ContentItemChange::DownloadError);
}

TEST_F(DownloadQueue, AServerErrorStopsTheQueueAndReachesAWaitingCaller)
{
    standIn.route("/broken", VornTest::standInReply(500, "no"));
    answerDownload(standIn.url("broken"));
    ContentItem* item = addServiceItem("A", 1);
    item->setQueuePriority(ContentItem::Queued);
    EXPECT_THROW(manager->checkDownloadQueue(item, true), Poco::Exception);
    EXPECT_EQ(manager->queueStatus(), ContentManager::QueueError);
    EXPECT_FALSE(manager->queueError().empty());
    EXPECT_TRUE(manager->queueCanBeToggled());

    // Retrying clears the error; nothing changed, so it stops again.
    manager->toggleDownloadQueue();
    EXPECT_THROW(manager->checkDownloadQueue(item, true), Poco::Exception);
}

TEST_F(DownloadQueue, APausedQueueStartsNothing)
{
    ContentItem* item = addServiceItem("A", 1);
    item->setQueuePriority(ContentItem::Queued);
    manager->resumeDownloadQueue(false);
    manager->checkDownloadQueue(nullptr, true);
    EXPECT_FALSE(item->download);
    EXPECT_TRUE(requestsOf("download").empty());
    EXPECT_EQ(manager->getQueuedCount(), 1u);
}

TEST_F(DownloadQueue, CancelDropsEveryQueuedItemAndItsPartialData)
{
    server->bytesPerSecond = 32 * 1024; // keeps the download from finishing
    ContentItem* item = addServiceItem("A", 1);
    item->setQueuePriority(ContentItem::Queued);
    manager->checkDownloadQueue(nullptr, true);
    ASSERT_TRUE(item->download);

    manager->cancelDownloadQueue();
    ASSERT_TRUE(VornTest::waitUntil([&] { return manager->queueStatus() == ContentManager::QueueIdle; }));
    manager->checkDownloadQueue(nullptr, true);
    EXPECT_EQ(item->StorageStatus, ContentItem::CloudOnly);
    EXPECT_EQ(item->QueuePriority, ContentItem::NotQueued);
    EXPECT_FALSE(item->download);
}

// A cancelled download that a player still reads goes, with its data file,
// only when the player lets go. A catalogue update meanwhile attaches the
// data files of unfinished downloads to their items: it must not take that
// file for one left from an earlier run. A second download on it would go
// on from the chunk table its pause stored, in a file the first one then
// deletes, and the next start would write the new data without the resume
// information that a restart needs.
TEST_F(DownloadQueue, AnUpdateDuringACancelLeavesTheCancelledDownloadsFileToIt)
{
    server->bytesPerSecond = 256 * 1024; // keeps the download running
    ContentItem* item = addServiceItem("A", 1);
    item->setQueuePriority(ContentItem::Queued);
    manager->checkDownloadQueue(item, true);
    Poco::SharedPtr<Download> first = item->download;
    ASSERT_TRUE(first);
    const std::string dataFile = first->getDataFilePath();
    const auto firstChunk = static_cast<Poco::UInt64>(DownloadTest::chunk);
    ASSERT_TRUE(VornTest::waitUntil([&] { return first->getLoadedSize() >= firstChunk; }));
    manager->toggleDownloadQueue();
    ASSERT_TRUE(VornTest::waitUntil([&] { return DownloadTest::storedChunks(dataFile) > 0; }));
    manager->toggleDownloadQueue();
    ASSERT_TRUE(VornTest::waitUntil([&] { return first->getStatus() == Download::STATUS_DOWNLOADING; }));
    {
        const Zida::DownloadStream player(first);
        first = nullptr;
        manager->cancelDownloadQueue();
        ASSERT_TRUE(VornTest::waitUntil(
            [&] { return manager->queueStatus() == ContentManager::QueueIdle && !item->download; }));
        manager->syncDownloadFiles();
        EXPECT_FALSE(item->download) << "the cancelled download's data file was attached to the item again";
    }
    EXPECT_FALSE(Poco::File(dataFile).exists());

    item->setQueuePriority(ContentItem::Queued);
    manager->checkDownloadQueue(item, true);
    const Poco::SharedPtr<Download> second = item->download;
    ASSERT_TRUE(second);
    ASSERT_TRUE(VornTest::waitUntil([&] { return second->getLoadedSize() > 0; }));
    EXPECT_EQ(DownloadTest::storedChunks(second->getDataFilePath()), 0);
}

// A running handler of the download may need the catalogue (here the speed
// report's fresh start marks the access); the cancellation must not hold
// the catalogue while it waits for that handler to end.
TEST_F(DownloadQueue, CancelWaitsForARunningDownloadHandlerThatNeedsTheCatalogue)
{
    ContentItem* item = startHeldDownload("A", 1);
    ASSERT_TRUE(handler && handler->holding);
    manager->cancelDownloadQueue();
    waitUnlessDeadlocked("cancellation", [&] { return manager->queueStatus() == ContentManager::QueueIdle; });
    EXPECT_TRUE(handler->released);
    manager->checkDownloadQueue(nullptr, true);
    EXPECT_EQ(reportStatuses(), std::vector<std::string>{"Speed"});
    EXPECT_EQ(item->StorageStatus, ContentItem::CloudOnly);
    EXPECT_EQ(item->QueuePriority, ContentItem::NotQueued);
    EXPECT_FALSE(item->download);
}

// The sign-out cancels the queue and lets go of the account's downloads
// inside its own transaction: neither may hold the catalogue while a
// running handler needs it.
TEST_F(DownloadQueue, SignOutWaitsForARunningDownloadHandlerThatNeedsTheCatalogue)
{
    ContentItem* item = startHeldDownload("A", 1);
    ASSERT_TRUE(handler && handler->holding);
    const std::string partial = item->download->getDataFilePath();
    runUnlessDeadlocked("sign-out", [&] { manager->doLogout(); });
    EXPECT_TRUE(handler->released);
    EXPECT_EQ(manager->findItemByID("A"), nullptr);
    EXPECT_FALSE(Poco::File(partial).exists());
    EXPECT_EQ(manager->getQueuedCount(), 0u);
}

TEST_F(DownloadQueue, TogglingFollowsTheQueueStatus)
{
    EXPECT_FALSE(manager->queueCanBeToggled());
    manager->toggleDownloadQueue();
    EXPECT_EQ(manager->queueStatus(), ContentManager::QueuePausedByUser);
    manager->toggleDownloadQueue();
    EXPECT_EQ(manager->queueStatus(), ContentManager::QueueIdle);
}

// The queue follows the process-wide network type, which every test leaves
// back online without mobile downloads.
class NetworkDownloadQueue : public DownloadQueue {
protected:
    NetworkDownloadQueue()
    {
        manager->userActionRequired += Poco::delegate(this, &NetworkDownloadQueue::onAction);
        server->bytesPerSecond = 32 * 1024; // keeps the download running
    }

    ~NetworkDownloadQueue() override
    {
        network().setNetworkType(Zida::NetworkSettings::Online);
        network().setAllowMobileDownloads(false);
        manager->userActionRequired -= Poco::delegate(this, &NetworkDownloadQueue::onAction);
    }

    static Zida::NetworkSettings& network() { return Zida::NetworkSettings::defaultSettings(); }

    ContentItem* startSlowDownload()
    {
        ContentItem* item = addServiceItem("A", 1);
        item->setQueuePriority(ContentItem::Queued);
        manager->checkDownloadQueue(nullptr, true);
        EXPECT_EQ(manager->queueStatus(), ContentManager::QueueDownloading);
        EXPECT_TRUE(VornTest::waitUntil(
            [&] { return item->download && item->download->getStatus() == Download::STATUS_DOWNLOADING; }));
        return item;
    }

    int mobileActions() const { return mobilePauses; }

private:
    void onAction(const void*, const Zida::UserAction& action)
    {
        if (action.type == Zida::UserAction::DownloadPausedOnMobileNetwork)
            ++mobilePauses;
    }

    std::atomic<int> mobilePauses{0};
};

TEST_F(NetworkDownloadQueue, GoingOfflinePausesAndComingBackResumes)
{
    ContentItem* item = startSlowDownload();
    ASSERT_TRUE(item->download);
    network().setNetworkType(Zida::NetworkSettings::Offline);
    EXPECT_EQ(manager->queueStatus(), ContentManager::QueuePausedByNetwork);
    EXPECT_EQ(manager->queueStatusDescriptionText(), "Download paused while offline");
    EXPECT_EQ(manager->queueToggleText(), "Resume");
    EXPECT_TRUE(VornTest::waitUntil([&] { return item->download->getStatus() == Download::STATUS_PAUSED; }));

    network().setNetworkType(Zida::NetworkSettings::Online);
    EXPECT_TRUE(VornTest::waitUntil([&] {
        return manager->queueStatus() == ContentManager::QueueDownloading
            && item->download->getStatus() == Download::STATUS_DOWNLOADING;
    }));
    EXPECT_EQ(mobileActions(), 0);
}

TEST_F(NetworkDownloadQueue, AMobileNetworkWithoutPermissionPausesAndAsksTheUser)
{
    startSlowDownload();
    network().setNetworkType(Zida::NetworkSettings::Mobile);
    EXPECT_EQ(manager->queueStatus(), ContentManager::QueuePausedByNetwork);
    EXPECT_EQ(manager->queueStatusDescriptionText(), "Download paused on mobile network");
    EXPECT_GE(mobileActions(), 1);
}

TEST_F(NetworkDownloadQueue, AMobileNetworkWithPermissionKeepsDownloading)
{
    startSlowDownload();
    network().setAllowMobileDownloads(true);
    network().setNetworkType(Zida::NetworkSettings::Mobile);
    EXPECT_EQ(manager->queueStatus(), ContentManager::QueueDownloading);
    EXPECT_EQ(mobileActions(), 0);
}

TEST_F(NetworkDownloadQueue, ARunningDownloadIsNotCountedAsQueued)
{
    startSlowDownload();
    for (const char* id : {"B", "C"})
        addServiceItem(id, 2)->setQueuePriority(ContentItem::Queued);
    EXPECT_EQ(manager->queueStatusDescriptionText(), "Downloading");
    EXPECT_EQ(manager->queueToggleText(), "Pause");
    EXPECT_EQ(manager->queueStatusDetailText(), "2 downloads queued");
}
