#include "CloudTestSupport.h"

#include "item/ContentItem.h"
#include "net/ContentHelperSOAP.h"
#include "net/SOAPException.h"

#include <Poco/Data/Session.h>
#include <Poco/Data/Statement.h>
#include <Poco/DateTimeFormat.h>
#include <Poco/DateTimeFormatter.h>
#include <Poco/File.h>

#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Poco::Data::Keywords;

namespace {

using VornTest::ServiceAccount;
using VornTest::ServiceContent;
using Zida::ContentItem;
using Zida::ContentManager;

class CloudCatalogue : public VornTest::CloudManager {
protected:
    void addRecords(int count)
    {
        standIn.editAccount([&](ServiceAccount& account) { account.addSampleContent(count, standIn.rootURL()); });
    }

    void load(bool full = false) { manager().loadCloudContent(&client, full); }

    Poco::Int64 storedSyncSeconds()
    {
        Poco::Int64 seconds = -1;
        Poco::Data::Session session(manager().getSession());
        session << "SELECT lastSync FROM Sync WHERE type='zimbrel'", into(seconds), now;
        return seconds;
    }

    std::string contentId(int index) const { return std::to_string(9000000000LL + index); }

    void renameRecord(ServiceAccount& account, int index, const std::string& title)
    {
        ServiceContent changed = ServiceAccount::contentRecord(index, standIn.rootURL());
        changed.record->set("Title", title);
        account.content[index] = changed;
    }

    std::string storedTitle(const std::string& id)
    {
        std::string title;
        std::string contentIdValue = id;
        Poco::Data::Session session(manager().getSession());
        session << "SELECT Title FROM Items WHERE ContentId=?", into(title), useRef(contentIdValue), now;
        return title;
    }

    Zida::ContentHelperSOAP client{standIn.baseURL()};
};

TEST_F(CloudCatalogue, aFirstLoadPagesThroughTheCatalogueAndCreatesOneItemPerRecord)
{
    addRecords(3001);

    load();

    const auto pages = requestsOf("content");
    ASSERT_EQ(pages.size(), 3u);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const auto body = bodyOf(pages[i]);
        EXPECT_EQ(body->getValue<std::string>("startIndex"), std::to_string(1500 * i));
        EXPECT_EQ(body->getValue<std::string>("endIndex"), std::to_string(1500 * (i + 1)));
        EXPECT_EQ(body->getValue<std::string>("newerThen"), "1970-01-01T00:00:00Z");
        EXPECT_EQ(body->getArray("contentTypes")->size(), 7u);
    }
    ASSERT_EQ(requestsOf("invalid_content").size(), 1u);
    EXPECT_EQ(bodyOf(requestsOf("invalid_content")[0])->getValue<std::string>("newerThen"), "1970-01-01T00:00:00Z");

    EXPECT_EQ(rowCount("Items"), 3001);
    EXPECT_EQ(rowCount("ItemChapters"), 3 * 3001);
    for (const int index : {0, 1500, 3000}) {
        ContentItem* item = manager().findItemByID(contentId(index));
        ASSERT_NE(item, nullptr) << index;
        EXPECT_EQ(item->ProjectId, static_cast<std::uint64_t>(index + 1));
        EXPECT_EQ(item->StorageStatus, ContentItem::CloudOnly);
        EXPECT_NE(item->id, 0u);
    }
    EXPECT_EQ(manager().categoryIdsInUse(), (std::set<std::uint32_t>{10, 11, 12, 13, 14}));
    EXPECT_GT(storedSyncSeconds(), 0);
}

class PageBoundary : public CloudCatalogue, public ::testing::WithParamInterface<std::pair<int, std::size_t>> {};

TEST_P(PageBoundary, aFullPageAsksForTheNextOne)
{
    addRecords(GetParam().first);
    load();
    EXPECT_EQ(requestsOf("content").size(), GetParam().second);
    EXPECT_EQ(rowCount("Items"), GetParam().first);
}

INSTANTIATE_TEST_SUITE_P(Pages, PageBoundary,
    ::testing::Values(std::make_pair(1499, std::size_t(1)), std::make_pair(1500, std::size_t(2)),
        std::make_pair(0, std::size_t(1))));

TEST_F(CloudCatalogue, aLaterLoadAsksSinceTheStoredTimeAndUpdatesInsteadOfCreating)
{
    addRecords(3);
    // The first load is taken ten seconds ago, so that the changed record is
    // newer than the stored whole second.
    manager().setClock([] { return Poco::Timestamp() - 10 * Poco::Timestamp::resolution(); });
    load();
    manager().setClock(Zida::systemTime);
    const Poco::Int64 firstSync = storedSyncSeconds();
    standIn.clearLog();
    standIn.editAccount([&](ServiceAccount& account) {
        ServiceContent changed = ServiceAccount::contentRecord(1, standIn.rootURL());
        changed.record->set("Title", "Renamed");
        Poco::JSON::Array::Ptr categories = new Poco::JSON::Array;
        Poco::JSON::Object::Ptr category = new Poco::JSON::Object;
        category->set("Category", 99);
        categories->add(category);
        changed.record->set("Categories", categories);
        account.content[1] = changed;
    });

    load();

    EXPECT_EQ(bodyOf(requestsOf("content").at(0))->getValue<std::string>("newerThen"),
        Poco::DateTimeFormatter::format(Poco::Timestamp::fromEpochTime(firstSync), "%Y-%m-%dT%H:%M:%SZ"));
    EXPECT_EQ(rowCount("Items"), 3);
    EXPECT_EQ(manager().findItemByID(contentId(1))->Title, "Renamed");
    EXPECT_EQ(manager().categoryIdsInUse().count(99), 0u); // only new items add their categories
}

TEST_F(CloudCatalogue, theSyncTimeIsTakenBeforeTheFirstRequest)
{
    addRecords(1);
    // The clock jumps a minute as soon as the service has been asked.
    const Poco::Timestamp before;
    manager().setClock([&] {
        return requestsOf("content").empty() ? before : before + 60 * Poco::Timestamp::resolution();
    });
    load();
    EXPECT_EQ(storedSyncSeconds(), before.epochTime());
}

TEST_F(CloudCatalogue, recordTypesChooseTheItemType)
{
    const std::vector<std::pair<std::string, ContentItem::ContentType>> types{{"vornDVD", ContentItem::DVDVideo},
        {"vornPackagePDF", ContentItem::Package}, {"vornPackageHTML", ContentItem::Package},
        {"AudioCollection", ContentItem::AudioCollection}, {"vornDVD_HD", ContentItem::VideoArchive},
        {"eBook", ContentItem::EBook}, {"vornDVD_VR", ContentItem::VRVideo}, {"Mystery", ContentItem::VideoArchive}};
    standIn.editAccount([&](ServiceAccount& account) {
        for (std::size_t i = 0; i < types.size(); ++i) {
            ServiceContent content = ServiceAccount::contentRecord(int(i), standIn.rootURL(), Poco::Timestamp(),
                "vornDVD");
            content.record->set("ContentType", types[i].first);
            account.content.push_back(content);
        }
    });

    load();

    for (std::size_t i = 0; i < types.size(); ++i)
        EXPECT_EQ(manager().findItemByID(contentId(int(i)))->Type, types[i].second) << types[i].first;
}

TEST_F(CloudCatalogue, withdrawnContentLosesItsFileAndLeavesAtTheFirstCleanUp)
{
    addRecords(2);
    load();
    ContentItem* kept = manager().findItemByID(contentId(0));
    ContentItem* withdrawn = manager().findItemByID(contentId(1));
    const std::string file = fixture.dir.write("film.vorndvd", "data");
    withdrawn->setLocalFileName(file);
    withdrawn->setStorageStatus(ContentItem::StoredLocally);
    standIn.editAccount([&](ServiceAccount& account) {
        for (const int project : {0, 424242, 2}) { // none, unknown, the second item's
            Poco::JSON::Object::Ptr entry = new Poco::JSON::Object;
            entry->set("ProjectID", project);
            account.invalidContent->add(entry);
        }
    });

    load();

    EXPECT_FALSE(Poco::File(file).exists());
    EXPECT_TRUE(withdrawn->invalid);
    EXPECT_EQ(manager().findItemByID(contentId(1)), withdrawn); // kept while the manager updates
    EXPECT_FALSE(kept->invalid);

    manager().setStatus(ContentManager::Ready);
    EXPECT_EQ(listResets(), 1);
    manager().clean();
    EXPECT_EQ(manager().findItemByID(contentId(1)), nullptr);
    EXPECT_EQ(rowCount("Items"), 1);
    EXPECT_EQ(rowCount("ItemChapters"), 3);
}

TEST_F(CloudCatalogue, withoutWithdrawnItemsNoListResetIsPublished)
{
    addRecords(1);
    load();
    manager().setStatus(ContentManager::Ready);
    changes.clear();
    standIn.editAccount([&](ServiceAccount& account) {
        Poco::JSON::Object::Ptr entry = new Poco::JSON::Object;
        entry->set("ProjectID", 777);
        account.invalidContent->add(entry);
    });

    load(); // while ready every change would go out at once

    EXPECT_EQ(listResets(), 0);
}

struct FailureCase {
    const char* description;
    std::function<void(VornTest::ServiceStandIn&)> breakService;
};

void PrintTo(const FailureCase& failure, std::ostream* os)
{
    *os << failure.description;
}

class FailedLoad : public CloudCatalogue, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailedLoad, storesNothingAndLeavesNoItemBehind)
{
    addRecords(1600);
    load();
    const Poco::Int64 firstSync = storedSyncSeconds();
    const Poco::Timestamp firstLoad = manager().lastCatalogueLoad();
    ContentItem* existing = manager().findItemByID(contentId(0));
    const std::string title = existing->Title;
    standIn.editAccount([&](ServiceAccount& account) {
        account.addSampleContent(1600, standIn.rootURL());
        renameRecord(account, 0, "Renamed");
    });
    GetParam().breakService(standIn);

    EXPECT_THROW(load(true), Poco::Exception);

    EXPECT_EQ(rowCount("Items"), 1600);
    EXPECT_EQ(storedSyncSeconds(), firstSync);
    EXPECT_EQ(manager().lastCatalogueLoad(), firstLoad);
    EXPECT_EQ(manager().findItemByID(contentId(0)), existing);
    // The changed item is as its rolled-back row.
    EXPECT_EQ(existing->Title, title);
    EXPECT_EQ(storedTitle(contentId(0)), title);
    for (const int index : {1600, 2000, 3199})
        EXPECT_EQ(manager().findItemByID(contentId(index)), nullptr) << index;
}

INSTANTIATE_TEST_SUITE_P(Failures, FailedLoad,
    ::testing::Values(
        FailureCase{"service error",
            [](VornTest::ServiceStandIn& s) {
                s.failOperation("invalid_content", VornTest::ServiceStandIn::serviceError(500, "Down for repair"));
            }},
        FailureCase{"malformed record on the second page",
            [](VornTest::ServiceStandIn& s) {
                s.editAccount([](ServiceAccount& account) {
                    account.content[3100].record->set("ProjectID", "many");
                    account.content[3100].text.clear();
                });
            }},
        FailureCase{"not JSON",
            [](VornTest::ServiceStandIn& s) {
                s.failOperation("invalid_content", VornTest::standInReply(200, "<html/>", "text/html"));
            }},
        FailureCase{"withdrawn list is an object",
            [](VornTest::ServiceStandIn& s) {
                s.failOperation("invalid_content", VornTest::standInReply(200, "{}"));
            }},
        FailureCase{"withdrawn element is not an object",
            [](VornTest::ServiceStandIn& s) {
                s.failOperation("invalid_content", VornTest::standInReply(200, "[7]"));
            }}),
    VornTest::DescriptionName());

TEST_F(CloudCatalogue, aLoadThatCannotStoreItsTimeForgetsItsItemsEvenThoseItsCleanUpDeleted)
{
    addRecords(2);
    standIn.editAccount([](ServiceAccount& account) {
        Poco::JSON::Object::Ptr entry = new Poco::JSON::Object;
        entry->set("ProjectID", 2);
        account.invalidContent->add(entry);
    });
    manager().setStatus(ContentManager::Ready); // so the load's clean-up deletes the withdrawn item at once
    {
        Poco::Data::Session session(manager().getSession());
        session << "DROP TABLE Sync", now;
    }

    EXPECT_THROW(load(true), Poco::Exception);

    EXPECT_EQ(manager().findItemByID(contentId(0)), nullptr);
    EXPECT_EQ(manager().findItemByID(contentId(1)), nullptr);
    EXPECT_EQ(rowCount("Items"), 0);
}

TEST_F(CloudCatalogue, aFailedLoadGivesTheItemsItChangedOrWithdrewTheirRowsAgain)
{
    addRecords(3);
    load();
    const std::string title = manager().findItemByID(contentId(1))->Title;
    standIn.editAccount([&](ServiceAccount& account) {
        renameRecord(account, 1, "Renamed");
        Poco::JSON::Object::Ptr entry = new Poco::JSON::Object;
        entry->set("ProjectID", 3); // the third record's
        account.invalidContent->add(entry);
    });
    manager().setStatus(ContentManager::Ready); // so the load's clean-up deletes the withdrawn item at once
    {
        Poco::Data::Session session(manager().getSession());
        session << "DROP TABLE Sync", now;
    }

    EXPECT_THROW(load(true), Poco::Exception);

    EXPECT_EQ(rowCount("Items"), 3);
    ASSERT_NE(manager().findItemByID(contentId(1)), nullptr);
    EXPECT_EQ(manager().findItemByID(contentId(1))->Title, title);
    ContentItem* withdrawn = manager().findItemByID(contentId(2));
    ASSERT_NE(withdrawn, nullptr);
    EXPECT_FALSE(withdrawn->invalid);
    EXPECT_EQ(withdrawn->Title, storedTitle(contentId(2)));
}

TEST_F(CloudCatalogue, aServiceErrorCarriesTheServicesMessage)
{
    standIn.failOperation("content", VornTest::ServiceStandIn::serviceError(500, "Account locked"));
    try {
        load();
        FAIL() << "no error";
    } catch (const Zida::SOAPException& e) {
        EXPECT_EQ(e.message(), "Account locked");
    }
}

TEST_F(CloudCatalogue, pageElementsThatAreNotRecordsFailTheLoad)
{
    for (const char* page : {"[1]", "[{\"ContentType\": \"vornDVD\"}]", "{\"records\": []}"}) {
        standIn.failOperation("content", VornTest::standInReply(200, page));
        EXPECT_THROW(load(), Poco::Exception) << page;
    }
    EXPECT_EQ(rowCount("Items"), 0);
}

} // namespace
