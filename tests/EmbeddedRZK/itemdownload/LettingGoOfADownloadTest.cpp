#include "HeldDownloadHandler.h"

#include "files/Download.h"
#include "net/ContentHelperSOAP.h"
#include "support/Polling.h"
#include "support/service/ServiceAccount.h"

#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/JSON/Object.h>

#include <functional>
#include <memory>

using namespace ItemDownloadTest;
using Zida::ContentItem;
using Zida::ContentManager;

namespace {

// The content id and project of the account's first sample record.
const char* const FIRST_RECORD_ID = "9000000000";
const std::uint64_t FIRST_RECORD_PROJECT = 1;

class LettingGoOfADownload : public HeldDownloadHandler {
protected:
    // The account's catalogue holds nothing but what the test puts there.
    LettingGoOfADownload()
    {
        standIn.editAccount([](VornTest::ServiceAccount& account) { account.content.clear(); });
    }

    // Loads the account's catalogue as the update task does, while the
    // manager is updating.
    void loadCatalogue(const std::function<void(const std::function<void()>&)>& run)
    {
        manager->setStatus(ContentManager::Updating);
        run([&] {
            const std::unique_ptr<Zida::ContentHelperSOAP> client(
                manager->createContentHelper(ContentManager::LoginRequired));
            manager->loadCloudContent(client.get(), false);
        });
        manager->setStatus(ContentManager::Ready);
    }

    void loadCatalogueUnlessDeadlocked()
    {
        loadCatalogue([&](const std::function<void()>& load) { runUnlessDeadlocked("catalogue load", load); });
    }

    static void withdrawFirstProject(VornTest::ServiceAccount& account)
    {
        Poco::JSON::Object::Ptr entry = new Poco::JSON::Object;
        entry->set("ProjectID", 1);
        account.invalidContent->add(entry);
    }
};

// The clean-up deletes an item that is no longer valid; the item lets go of
// its download and so waits for the running handler, which needs the
// catalogue that the clean-up must not hold meanwhile.
TEST_F(LettingGoOfADownload, TheCleanUpDeletesAnItemWhileItsHandlerNeedsTheCatalogue)
{
    ContentItem* item = startHeldDownload("A", 1);
    ASSERT_TRUE(handler && handler->holding);
    item->invalidate(false);

    runUnlessDeadlocked("clean-up", [&] { manager->clean(); });

    EXPECT_TRUE(handler->released);
    EXPECT_EQ(manager->findItemByID("A"), nullptr);
    EXPECT_EQ(reportStatuses(), std::vector<std::string>{"Speed"});
}

// A handler that looks items up while the manager goes (as the lists that
// follow its changes do) finds none: the items leave the map before they
// let go of their downloads, and the map's lock is not held meanwhile.
TEST_F(LettingGoOfADownload, DestroyingTheManagerWaitsForAHandlerThatLooksItemsUp)
{
    ContentManager* const going = manager.get();
    std::atomic<bool> foundDuringDestruction{true};
    startHeldDownload("A", 1, [&] { foundDuringDestruction = going->findItemByID("A") != nullptr; });
    ASSERT_TRUE(handler && handler->holding);

    runUnlessDeadlocked("destruction of the manager", [&] { manager.reset(); });

    EXPECT_TRUE(handler->released);
    EXPECT_FALSE(foundDuringDestruction);
}

// A catalogue load that withdraws an item lets go of its download after its
// transaction, when the handler can have the catalogue.
TEST_F(LettingGoOfADownload, ALoadThatWithdrawsTheItemLetsGoOfItsDownloadAfterItsTransaction)
{
    ContentItem* item = startHeldDownload("A", 1);
    ASSERT_TRUE(handler && handler->holding);
    const std::string partial = item->download->getDataFilePath();
    standIn.editAccount(withdrawFirstProject);

    loadCatalogueUnlessDeadlocked();

    EXPECT_TRUE(handler->released);
    EXPECT_TRUE(item->invalid);
    EXPECT_FALSE(item->download);
    EXPECT_FALSE(Poco::File(partial).exists());
    manager->clean();
    EXPECT_EQ(manager->findItemByID("A"), nullptr);
}

// A record that asks for an automatic update replaces the item's local copy,
// download included, and queues the item for a new one.
TEST_F(LettingGoOfADownload, ALoadThatUpdatesTheItemLetsGoOfItsDownloadAfterItsTransaction)
{
    ContentItem* item = startHeldDownload(FIRST_RECORD_ID, FIRST_RECORD_PROJECT);
    ASSERT_TRUE(handler && handler->holding);
    const std::string partial = item->download->getDataFilePath();
    standIn.editAccount([&](VornTest::ServiceAccount& account) {
        VornTest::ServiceContent record = VornTest::ServiceAccount::contentRecord(0, standIn.rootURL());
        record.record->set("AutoUpdate", 1);
        account.content.push_back(record);
    });

    loadCatalogueUnlessDeadlocked();

    EXPECT_TRUE(handler->released);
    EXPECT_FALSE(item->download);
    EXPECT_FALSE(Poco::File(partial).exists());
    EXPECT_EQ(item->StorageStatus, ContentItem::CloudOnly);
    EXPECT_EQ(item->QueuePriority, ContentItem::Queued);
}

// A load that fails after withdrawing the item leaves it as it was: with
// its download, still following its progress.
TEST_F(LettingGoOfADownload, AFailedLoadLeavesTheItemItsDownloadAndItsEvents)
{
    server->bytesPerSecond = 32 * 1024; // keeps the download from finishing
    ContentItem* item = addServiceItem("A", 1);
    manager->checkDownloadQueue(item, true);
    const Poco::SharedPtr<Zida::Download> download = item->download;
    ASSERT_TRUE(download);
    standIn.editAccount(withdrawFirstProject);
    standIn.failOperation("invalid_content", VornTest::standInReply(200, R"([{"ProjectID": 1}, 7])"));

    loadCatalogue([](const std::function<void()>& load) { EXPECT_THROW(load(), Poco::Exception); });

    EXPECT_EQ(item->download.load().get(), download.get());
    EXPECT_TRUE(item->followsDownload());
    EXPECT_FALSE(item->invalid);
    EXPECT_EQ(item->StorageStatus, ContentItem::Downloading);
    EXPECT_TRUE(Poco::File(download->getDataFilePath()).exists());
    clearChanges();
    EXPECT_TRUE(VornTest::waitUntil([&] {
        for (const auto& change : changes()) {
            if (change.item == item && change.type == Zida::ContentItemChange::DownloadProgress)
                return true;
        }
        return false;
    }));
}

} // namespace
