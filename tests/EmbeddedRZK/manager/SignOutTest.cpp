/*
 * Checks what signing out through doLogout() removes, keeps, announces and restores on failure.
 * The fixture signs in, adds four items and fills the account's tables. It then attaches handlers
 * that write the manager's events, in order, into one shared timeline. Tests sign out directly or
 * through setServiceURL(), then compare database rows, files, in-memory items, recorded requests
 * and that timeline. GoogleTest builds a new fixture for each test, so no test sees another's
 * changes.
 */
#include "CloudTestSupport.h"

#include "item/ContentItem.h"
#include "manager/Preferences.h"
#include "net/ContentHelperSOAP.h"

#include <Poco/Data/Session.h>
#include <Poco/Data/Statement.h>
#include <Poco/Delegate.h>
#include <Poco/File.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Poco::Data::Keywords;

namespace {

using Zida::ContentHelperSOAP;
using Zida::ContentItem;
using Zida::ContentManager;
using Zida::UserAction;

// A signed-in library with one item of each kind the sign-out tells apart,
// and a row in every table of the account.
class SignOut : public VornTest::CloudManager {
protected:
    SignOut()
    {
        // The cookie is offered only while signing in. Clearing it afterwards means a cookie seen
        // in a later request was kept by the manager, not handed out again.
        standIn.setCookie("session=account-cookie; Path=/");
        signIn();
        standIn.setCookie("");
        downloaded = addItem("7", 7, ContentItem::StoredLocally, "downloaded.vornpackage");
        // An empty file is enough, as the tests only ask whether the sidecar exists.
        Poco::File(downloaded->getMetadataFilename()).createFile();
        // ProjectId 0 sets this item apart from the account's own, and sign-out must keep it.
        localOnly = addItem("local", 0, ContentItem::StoredLocally, "own.mp4");
        onDisc = addItem("9", 9, ContentItem::RemovableMedia, std::string());
        addItem("11", 11, ContentItem::CloudOnly, std::string());

        // The SELECT adds one chapter for each row in Items, whatever its id, so it has to run
        // after the items are added.
        Poco::Data::Session session(manager().getSession());
        session << "INSERT INTO ItemChapters (item, title, runtime) SELECT id, 'one', 10 FROM Items", now;
        session << "INSERT INTO Shops (id, Title) VALUES (1, 'Shop')", now;
        session << "INSERT INTO ShopCategories (Shop, CloudID, Name) VALUES (1, 5, 'Films')", now;
        session << "INSERT INTO Subscriptions (id, Title) VALUES (3, 'Monthly')", now;
        session << "INSERT INTO Annotations2 (ProjectId, AnnotationId, modified, content) VALUES (7, 1, 0, '{}')", now;
        session << "INSERT INTO UserData (name, modified, content) VALUES ('7/rating', 0, '5')", now;
        manager().updateSyncTime(Zida::ACCOUNT_ZIMBREL, 6, Poco::Timestamp());
        manager().preferences()->write("DisableAutoUpdate", 1);

        // Both statuses are set before the handlers are attached, so this preparation leaves
        // nothing in the timeline. Ready also matters to setServiceURL(), which signs out in that
        // state but only stores the URL while Initialising.
        manager().setStatus(ContentManager::Ready);
        manager().setCloudStatus(ContentManager::CloudAvailable);
        manager().statusChanged += Poco::delegate(this, &SignOut::onStatus);
        manager().cloudStatusChanged += Poco::delegate(this, &SignOut::onCloudStatus);
        manager().itemChanged += Poco::delegate(this, &SignOut::onChange);
        manager().categoriesUpdated += Poco::delegate(this, &SignOut::onCategories);
        // Drops what the setup itself recorded, so that tests can count actions and read the first
        // one.
        changes.clear();
        actions.clear();
    }

    ~SignOut() override
    {
        // The handlers write to a member of this object, so they are detached before it is
        // destroyed. A newly made delegate works here because Poco matches delegates by target
        // object and method.
        manager().statusChanged -= Poco::delegate(this, &SignOut::onStatus);
        manager().cloudStatusChanged -= Poco::delegate(this, &SignOut::onCloudStatus);
        manager().itemChanged -= Poco::delegate(this, &SignOut::onChange);
        manager().categoriesUpdated -= Poco::delegate(this, &SignOut::onCategories);
    }

    // Builds an item, writes its file if fileName is not empty, and passes it to the manager. The
    // returned pointer is only for looking at the item: sign-out deletes the account's items, so
    // read what you need from them beforehand.
    ContentItem* addItem(const std::string& contentId, std::uint64_t projectId, enum ContentItem::StorageStatus status,
                         const std::string& fileName)
    {
        auto* item = new ContentItem(&manager());
        item->ContentId = contentId;
        item->ProjectId = projectId;
        item->Title = "Title " + contentId;
        item->StorageStatus = status;
        if (!fileName.empty()) {
            fixture.dir.write("Downloads/" + fileName, "content");
            item->setLocalFileName(fixture.dir.file("Downloads/" + fileName));
        }
        manager().addItem(item, true);
        return item;
    }

    std::string cookieSentByANewClient()
    {
        const std::unique_ptr<ContentHelperSOAP> client(manager().createContentHelper(ContentManager::LoginAnonymous));
        client->Login(std::string(), std::string());
        return standIn.lastRequest().headers.get("Cookie", "");
    }

    int countOf(const std::string& sql)
    {
        // Starting at -1 keeps a value that was never filled in from passing as a count of 0.
        int count = -1;
        Poco::Data::Session session(manager().getSession());
        session << sql, into(count), now;
        return count;
    }

    void onStatus(const void*, const ContentManager::Status& status)
    {
        // The enum's number is recorded, so Ready appears as "status 4".
        timeline.push_back("status " + std::to_string(status));
    }

    void onCloudStatus(const void*, const ContentManager::CloudStatus& status)
    {
        timeline.push_back("cloud " + std::to_string(status));
    }

    void onChange(const void*, const Zida::ContentItemChange& change)
    {
        // The suffix separates a change to a single item from one that names no item.
        timeline.push_back("change " + std::to_string(change.type) + (change.item ? " item" : ""));
    }

    void onCategories(const void*, const bool&) { timeline.push_back("categories"); }

    ContentItem* downloaded = nullptr;
    ContentItem* localOnly = nullptr;
    ContentItem* onDisc = nullptr;
    // All four handlers share this list, so the order between different kinds of event can be
    // checked too.
    std::vector<std::string> timeline;
};

TEST_F(SignOut, removesTheAccountAndKeepsWhatIsNotItsOwn)
{
    // Both paths are copied now because the item no longer exists after sign-out.
    const std::string downloadedFile = downloaded->localFileName();
    const std::string sidecar = downloaded->getMetadataFilename();
    // Without this check, the empty cookie expected after sign-out would prove nothing.
    ASSERT_EQ(cookieSentByANewClient(), "session=account-cookie");

    manager().doLogout();

    for (const char* table : {"Shops", "ShopCategories", "Subscriptions", "Accounts", "Sync", "Annotations2",
             "UserData"})
        EXPECT_EQ(rowCount(table), 0) << table;
    // Preferences that do not belong to the account must survive.
    EXPECT_EQ(manager().preferences()->readInt("DisableAutoUpdate"), 1);

    EXPECT_EQ(manager().findItemByID("7"), nullptr);
    EXPECT_EQ(manager().findItemByID("11"), nullptr);
    EXPECT_FALSE(Poco::File(downloadedFile).exists());
    EXPECT_FALSE(Poco::File(sidecar).exists());
    // The same object must still be listed, not a copy. The assertion also guards the dereference
    // that follows.
    ASSERT_EQ(manager().findItemByID("local"), localOnly);
    EXPECT_TRUE(Poco::File(localOnly->localFileName()).exists());
    EXPECT_EQ(manager().findItemByID("9"), onDisc);
    // One matching row and one row in total mean only the local item is still stored. The item on
    // removable media stays in the list without a row.
    EXPECT_EQ(countOf("SELECT COUNT(*) FROM Items WHERE ContentId='local' AND ProjectId=0"), 1);
    EXPECT_EQ(rowCount("Items"), 1);
    // No orphans and exactly one chapter together mean that the remaining chapter belongs to the
    // local item.
    EXPECT_EQ(countOf("SELECT COUNT(*) FROM ItemChapters WHERE item NOT IN (SELECT id FROM Items)"), 0);
    EXPECT_EQ(rowCount("ItemChapters"), 1);
    EXPECT_TRUE(manager().categoryIdsInUse().empty());

    EXPECT_FALSE(manager().hasUserCredentials());
    EXPECT_EQ(cookieSentByANewClient(), "");
    // This client would log in if credentials were left, so it must carry no Authorization header
    // and cause no token request.
    const std::unique_ptr<ContentHelperSOAP> client(manager().createContentHelper(ContentManager::LoginWhenAvailable));
    EXPECT_FALSE(client->headers.has("Authorization"));
    EXPECT_TRUE(tokenRequests().empty());
}

TEST_F(SignOut, anUnfinishedDownloadIsCancelledAndItsDataDeleted)
{
    ContentItem* loading = addItem("13", 13, ContentItem::Downloading, "partial.vornpackage");
    // The item has to be queued first, or the queue count of 0 below would hold anyway.
    loading->setQueuePriority(ContentItem::Queued);
    const std::string partial = loading->localFileName();
    manager().doLogout();
    EXPECT_EQ(manager().findItemByID("13"), nullptr);
    EXPECT_FALSE(Poco::File(partial).exists());
    EXPECT_EQ(manager().getQueuedCount(), 0u);
}

// The account's items are announced as removed before they are deleted (a
// list must not draw them after that), then the list is rebuilt once.
TEST_F(SignOut, isAnnouncedByOneListResetBeforeTheStatusReturnsToReady)
{
    manager().doLogout();
    // The comparison is exact, so an extra or reordered event fails. Neither change has the "
    // item" suffix: "change 2" announces the removal and "change 0" the rebuild, once each however
    // many items go.
    EXPECT_EQ(timeline,
        (std::vector<std::string>{"status 3", "categories", "change 2", "cloud 0", "change 0", "status 4"}));
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].type, UserAction::SignInRequired);
}

TEST_F(SignOut, whenEveryRowGoesEveryChapterGoesToo)
{
    Poco::Data::Session session(manager().getSession());
    // Row and object are changed together so that both count as the account's. With no local item
    // left, Items ends up empty, the edge case for the chapter clean-up, which then has no
    // surviving id to compare with.
    session << "UPDATE Items SET ProjectId=12 WHERE ContentId='local'", now;
    localOnly->ProjectId = 12;
    manager().doLogout();
    EXPECT_EQ(rowCount("Items"), 0);
    EXPECT_EQ(rowCount("ItemChapters"), 0);
}

TEST_F(SignOut, aFailingStepUndoesTheRowsAndStillEndsReady)
{
    Poco::Data::Session session(manager().getSession());
    // A missing table makes sign-out throw partway. Rows, items and credentials must then be as
    // before, and the status must still return to Ready.
    session << "DROP TABLE Subscriptions", now;
    EXPECT_THROW(manager().doLogout(), Poco::Exception);
    EXPECT_EQ(manager().status(), ContentManager::Ready);
    EXPECT_EQ(rowCount("Shops"), 1);
    EXPECT_TRUE(manager().hasUserCredentials());
    EXPECT_NE(manager().findItemByID("7"), nullptr);
    EXPECT_EQ(timeline.back(), "status 4");
}

TEST_F(SignOut, aStepFailingAfterTheItemsLetGoKeepsTheirFilesAndTheirValues)
{
    const std::string downloadedFile = downloaded->localFileName();
    const std::string sidecar = downloaded->getMetadataFilename();
    Poco::Data::Session session(manager().getSession());
    // Refuses the last step, after the account's items have let go of their copies.
    session << "CREATE TRIGGER refuseSignOut BEFORE UPDATE OF ProjectId ON Items "
               "BEGIN SELECT RAISE(ABORT, 'refused'); END",
        now;

    EXPECT_THROW(manager().doLogout(), Poco::Exception);

    // A deleted file cannot be rolled back like a row, so files may go only once the database work
    // has succeeded.
    EXPECT_TRUE(Poco::File(downloadedFile).exists());
    EXPECT_TRUE(Poco::File(sidecar).exists());
    ASSERT_EQ(manager().findItemByID("7"), downloaded);
    EXPECT_FALSE(downloaded->invalid);
    EXPECT_EQ(downloaded->StorageStatus, ContentItem::StoredLocally);
    EXPECT_EQ(downloaded->localFileName(), downloadedFile);
    // The stored row must be restored too, not just the object in memory.
    EXPECT_EQ(countOf("SELECT COUNT(*) FROM Items WHERE ContentId='7' AND StorageStatus=0"), 1);
    EXPECT_TRUE(manager().hasUserCredentials());
    EXPECT_EQ(timeline.back(), "status 4");
}

TEST_F(SignOut, withdrawsTheDeviceRegistrationWhileStillSignedIn)
{
    manager().preferences()->write("deviceId", "DEVICE-1");
    manager().doLogout();
    const auto withdrawals = requestsOf("register_device");
    ASSERT_EQ(withdrawals.size(), 1u);
    EXPECT_EQ(bodyOf(withdrawals[0])->getValue<std::string>("guid"), "DEVICE-1");
    EXPECT_EQ(bodyOf(withdrawals[0])->getValue<std::string>("register"), "false");
    // The bearer token proves that the request left before the credentials were dropped.
    EXPECT_EQ(withdrawals[0].headers.get("Authorization", ""), "Bearer access-token-1");
    EXPECT_EQ(manager().preferences()->read("deviceId"), "");
}

TEST_F(SignOut, aFailingWithdrawalDoesNotStopIt)
{
    manager().preferences()->write("deviceId", "DEVICE-1");
    // The 503 must not escape from doLogout(), since an exception here would fail the test.
    standIn.failOperation("register_device", VornTest::ServiceStandIn::serviceError(503, "Down for maintenance"));
    manager().doLogout();
    EXPECT_FALSE(manager().hasUserCredentials());
    EXPECT_EQ(manager().findItemByID("7"), nullptr);
}

// The fixture sets no deviceId, so there is nothing to withdraw.
TEST_F(SignOut, withoutARegistrationNothingIsWithdrawn)
{
    manager().doLogout();
    EXPECT_TRUE(requestsOf("register_device").empty());
}

// --- choosing the service -----------------------------------------------------

TEST_F(SignOut, choosingTheServiceAgainWhileReadySignsOut)
{
    // The URL is the one already in use, so even an unchanged choice signs out.
    manager().setServiceURL(standIn.baseURL());
    EXPECT_FALSE(manager().hasUserCredentials());
    EXPECT_EQ(manager().findItemByID("7"), nullptr);
    EXPECT_EQ(manager().serviceURL(), standIn.baseURL());
    EXPECT_EQ(actions.at(0).type, UserAction::SignInRequired);
}

TEST_F(SignOut, choosingTheServiceWhileInitialisingOnlyStoresIt)
{
    manager().setStatus(ContentManager::Initialising);
    manager().setServiceURL("https://elsewhere.example/api2/");
    EXPECT_EQ(manager().serviceURL(), "https://elsewhere.example/api2/");
    EXPECT_EQ(rowCount("Accounts"), 1);
    EXPECT_NE(manager().findItemByID("7"), nullptr);
    EXPECT_TRUE(actions.empty());
}

// The new URL may be stored only after sign-out succeeds. Otherwise the surviving credentials
// would be paired with a different service.
TEST_F(SignOut, aFailedSignOutKeepsTheService)
{
    Poco::Data::Session session(manager().getSession());
    session << "DROP TABLE Shops", now;
    EXPECT_THROW(manager().setServiceURL("https://elsewhere.example/api2/"), Poco::Exception);
    EXPECT_EQ(manager().serviceURL(), standIn.baseURL());
    EXPECT_TRUE(manager().hasUserCredentials());
}

} // namespace
