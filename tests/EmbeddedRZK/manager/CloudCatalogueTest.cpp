#include "CloudTestSupport.h"

#include "files/Download.h"
#include "item/ContentItem.h"
#include "item/ContentItemList.h"
#include "manager/Preferences.h"
#include "net/ContentHelperSOAP.h"
#include "net/SOAPException.h"

#include <Poco/Data/Session.h>
#include <Poco/Data/Statement.h>
#include <Poco/DateTimeFormat.h>
#include <Poco/DateTimeFormatter.h>
#include <Poco/File.h>
#include <Poco/Delegate.h>
#include <Poco/Path.h>
#include <Poco/Tuple.h>

#include "support/ParamNames.h"
#include "support/Polling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <vector>

using namespace Poco::Data::Keywords;

namespace {

using VornTest::ServiceAccount;
using VornTest::ServiceContent;
using Zida::ContentItem;
using Zida::ContentManager;

class CloudCatalogue : public VornTest::CloudManager {
protected:
    // Appends to the account: a second call with 1600 after a first one gives records up to index
    // 3199.
    void addRecords(int count)
    {
        standIn.editAccount([&](ServiceAccount& account) { account.addSampleContent(count, standIn.rootURL()); });
    }

    void load(bool full = false) { manager().loadCloudContent(&client, full); }

    Poco::Int64 storedSyncSeconds()
    {
        // Starts at -1 to keep a value that was not read apart from a stored 0.
        Poco::Int64 seconds = -1;
        Poco::Data::Session session(manager().getSession());
        session << "SELECT lastSync FROM Sync WHERE type='zimbrel'", into(seconds), now;
        return seconds;
    }

    // Index 3 gives "9000000003". The sum exceeds 32 bits, hence the LL. The project number of the
    // same record is index + 1.
    std::string contentId(int index) const { return std::to_string(9000000000LL + index); }

    // The same index gives the same content id, so a load takes the record for a change of the
    // existing item and not for a new one.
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

    // The record of the index asks for a new download of its item.
    void autoUpdateRecord(ServiceAccount& account, int index)
    {
        ServiceContent changed = ServiceAccount::contentRecord(index, standIn.rootURL());
        changed.record->set("AutoUpdate", 1);
        account.content[index] = changed;
    }

    // Takes a project number, not an index: project 3 belongs to the record at index 2.
    void withdraw(ServiceAccount& account, int project)
    {
        Poco::JSON::Object::Ptr entry = new Poco::JSON::Object;
        entry->set("ProjectID", project);
        account.invalidContent->add(entry);
    }

    // The item becomes stored locally in a file with a sidecar beside it;
    // both paths, file first.
    std::vector<std::string> giveLocalCopy(ContentItem& item, const std::string& name)
    {
        const std::string file = fixture.dir.write(name, "data");
        // The file name has to be set before the sidecar's name is asked for, because that name is
        // derived from it.
        item.setLocalFileName(file);
        item.setStorageStatus(ContentItem::StoredLocally);
        const std::string sidecar = item.getMetadataFilename();
        // Only the last part of the path is passed on, since write() works within the fixture's
        // folder, where the file lies as well.
        fixture.dir.write(Poco::Path(sidecar).getFileName(), "<metadata/>");
        return {file, sidecar};
    }

    // What the item's row holds. After a rollback the row and the object in memory could disagree,
    // so the tests check both.
    struct StoredState {
        int storageStatus = -1;
        int queuePriority = -1;
        std::string localFileName;
    };

    StoredState storedState(const std::string& id)
    {
        StoredState state;
        std::string contentIdValue = id;
        Poco::Data::Session session(manager().getSession());
        session << "SELECT StorageStatus, QueuePriority, LocalFileName FROM Items WHERE ContentId=?",
            into(state.storageStatus), into(state.queuePriority), into(state.localFileName), useRef(contentIdValue),
            now;
        return state;
    }

    // Not the opposite of noneExists(): when just one of the two files is left, both answer false.
    static bool allExist(const std::vector<std::string>& paths)
    {
        return std::all_of(paths.begin(), paths.end(), [](const std::string& path) { return Poco::File(path).exists(); });
    }

    static bool noneExists(const std::vector<std::string>& paths)
    {
        return std::none_of(paths.begin(), paths.end(), [](const std::string& path) { return Poco::File(path).exists(); });
    }

    Zida::ContentHelperSOAP client{standIn.baseURL()};
};

// 3001 records need three pages: 0 to 1500, 1500 to 3000 and 3000 to 4500, the last with a single
// record. The end index is exclusive, so neighbouring pages share a number but no record.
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
    // The withdrawn list is asked for once per load, not once per page.
    ASSERT_EQ(requestsOf("invalid_content").size(), 1u);
    EXPECT_EQ(bodyOf(requestsOf("invalid_content")[0])->getValue<std::string>("newerThen"), "1970-01-01T00:00:00Z");

    EXPECT_EQ(rowCount("Items"), 3001);
    // A sample record has three chapters.
    EXPECT_EQ(rowCount("ItemChapters"), 3 * 3001);
    // The first record of each page, where a mistake in the paging would show.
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

// Chapter rows are written several at once: whatever the number of an
// item's chapters, they are stored in their order with consecutive ids,
// item after item, as one row at a time stored them.
TEST_F(CloudCatalogue, storesEveryChapterInItsOrderWithConsecutiveIds)
{
    // The counts lie around 32 and its double, where rows written in groups of 32 would go wrong:
    // one less, exactly full, one more, two full groups, and two with a rest of 6. An item without
    // chapters must not disturb the numbering.
    const std::vector<int> chapterCounts{0, 1, 3, 31, 32, 33, 64, 70};
    standIn.editAccount([&](ServiceAccount& account) {
        for (std::size_t index = 0; index < chapterCounts.size(); ++index) {
            ServiceContent record = ServiceAccount::contentRecord(static_cast<int>(index), standIn.rootURL());
            Poco::JSON::Array::Ptr chapters = new Poco::JSON::Array;
            for (int chapter = 0; chapter < chapterCounts[index]; ++chapter) {
                Poco::JSON::Object::Ptr details = new Poco::JSON::Object;
                details->set("Name", "Chapter " + std::to_string(index) + "." + std::to_string(chapter));
                // Item 3 and chapter 5 give "Chapter 3.5" and a runtime of 3005, so a row filed
                // under the wrong item or position can be recognised.
                details->set("Runtime", static_cast<int>(index) * 1000 + chapter);
                chapters->add(details);
            }
            record.record->getObject("Tagging")->set("ChapterDetails", chapters);
            account.content.push_back(record);
        }
    });

    load();

    using Row = Poco::Tuple<Poco::Int64, Poco::Int64, std::string, Poco::Int64>;
    std::vector<Row> expected;
    for (std::size_t index = 0; index < chapterCounts.size(); ++index) {
        const ContentItem* item = manager().findItemByID(contentId(static_cast<int>(index)));
        ASSERT_NE(item, nullptr) << index;
        // The size before adding serves as the running number, so ids go on across items: the
        // counts add up to 234 rows with ids 1 to 234.
        for (int chapter = 0; chapter < chapterCounts[index]; ++chapter)
            expected.emplace_back(static_cast<Poco::Int64>(expected.size() + 1), static_cast<Poco::Int64>(item->id),
                "Chapter " + std::to_string(index) + "." + std::to_string(chapter),
                static_cast<Poco::Int64>(index) * 1000 + chapter);
    }
    std::vector<Row> stored;
    Poco::Data::Session session(manager().getSession());
    session << "SELECT id, item, title, runtime FROM ItemChapters ORDER BY id", into(stored), now;
    EXPECT_EQ(stored, expected);
}

// A record that comes twice in one load (it moved while the pages were
// read) leaves its item with the later copy's chapters only.
TEST_F(CloudCatalogue, aRecordThatComesTwiceKeepsOneSetOfChapters)
{
    addRecords(3);
    standIn.editAccount([&](ServiceAccount& account) {
        // The load now brings record 0, record 1 and record 0 again. That makes two items, and the
        // repeated one has 3 chapters, not 6.
        account.content[2] = ServiceAccount::contentRecord(0, standIn.rootURL());
    });

    load();

    const ContentItem* item = manager().findItemByID(contentId(0));
    ASSERT_NE(item, nullptr);
    Poco::Int64 itemId = item->id;
    int chapters = -1;
    Poco::Data::Session session(manager().getSession());
    session << "SELECT COUNT(*) FROM ItemChapters WHERE item=?", into(chapters), use(itemId), now;
    EXPECT_EQ(chapters, 3);
    EXPECT_EQ(rowCount("Items"), 2);
}

// WithParamInterface adds just the parameter, because the base class already brings GoogleTest's
// Test.
class PageBoundary : public CloudCatalogue, public ::testing::WithParamInterface<std::pair<int, std::size_t>> {};

// A full page does not tell whether more follows. 1500 records therefore cost a second request
// that brings nothing, while 1499 or none are known to be complete after the first.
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
    // Back to the real time, so that the second load runs as usual.
    manager().setClock(Zida::systemTime);
    const Poco::Int64 firstSync = storedSyncSeconds();
    // Leaves only the second load's requests, so that the first entry below belongs to it.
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

    // The time asked for is the stored one in whole seconds, without a fraction.
    EXPECT_EQ(bodyOf(requestsOf("content").at(0))->getValue<std::string>("newerThen"),
        Poco::DateTimeFormatter::format(Poco::Timestamp::fromEpochTime(firstSync), "%Y-%m-%dT%H:%M:%SZ"));
    EXPECT_EQ(rowCount("Items"), 3);
    EXPECT_EQ(manager().findItemByID(contentId(1))->Title.load(), "Renamed");
    EXPECT_EQ(manager().categoryIdsInUse().count(99), 0u); // only new items add their categories
}

// A record changed while a load runs may come too late for its pages. With a time taken after the
// requests the next load would skip it; with one taken before, it is asked for again.
TEST_F(CloudCatalogue, theSyncTimeIsTakenBeforeTheFirstRequest)
{
    addRecords(1);
    // The clock jumps a minute as soon as the service has been asked.
    const Poco::Timestamp before;
    // Asks the request log at each call: until the first content request it gives the starting
    // time, afterwards one 60 seconds later. A sync time taken too late would therefore be off by
    // a minute.
    manager().setClock([&] {
        return requestsOf("content").empty() ? before : before + 60 * Poco::Timestamp::resolution();
    });
    load();
    EXPECT_EQ(storedSyncSeconds(), before.epochTime());
}

TEST_F(CloudCatalogue, recordTypesChooseTheItemType)
{
    // Both package types lead to the same item type, and a type the library does not know becomes
    // a VideoArchive instead of failing the load.
    const std::vector<std::pair<std::string, ContentItem::ContentType>> types{{"vornDVD", ContentItem::DVDVideo},
        {"vornPackagePDF", ContentItem::Package}, {"vornPackageHTML", ContentItem::Package},
        {"AudioCollection", ContentItem::AudioCollection}, {"vornDVD_HD", ContentItem::VideoArchive},
        {"eBook", ContentItem::EBook}, {"vornDVD_VR", ContentItem::VRVideo}, {"Mystery", ContentItem::VideoArchive}};
    standIn.editAccount([&](ServiceAccount& account) {
        for (std::size_t i = 0; i < types.size(); ++i) {
            // Each record is made as the same kind and then given its type, so nothing but
            // ContentType can cause the difference.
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
        // Project 0 and a number that no item has must be passed over without harm to the items or
        // to the entry that follows them.
        for (const int project : {0, 424242, 2}) { // none, unknown, the second item's
            Poco::JSON::Object::Ptr entry = new Poco::JSON::Object;
            entry->set("ProjectID", project);
            account.invalidContent->add(entry);
        }
    });

    load();

    // The file goes with the load itself, while the item is only marked until the clean-up.
    EXPECT_FALSE(Poco::File(file).exists());
    EXPECT_TRUE(withdrawn->invalid);
    EXPECT_EQ(manager().findItemByID(contentId(1)), withdrawn); // kept while the manager updates
    EXPECT_FALSE(kept->invalid);

    manager().setStatus(ContentManager::Ready);
    // The reset was held back while the manager updated and goes out once it is ready.
    EXPECT_EQ(listResets(), 1);
    manager().clean();
    EXPECT_EQ(manager().findItemByID(contentId(1)), nullptr);
    EXPECT_EQ(rowCount("Items"), 1);
    // Of the six chapters, the three of the removed item go with it.
    EXPECT_EQ(rowCount("ItemChapters"), 3);
}

TEST_F(CloudCatalogue, withoutWithdrawnItemsNoListResetIsPublished)
{
    addRecords(1);
    load();
    manager().setStatus(ContentManager::Ready);
    // Cleared after the status is set, so that just the load's own changes are counted.
    changes.clear();
    standIn.editAccount([&](ServiceAccount& account) {
        Poco::JSON::Object::Ptr entry = new Poco::JSON::Object;
        // The single item has project 1, so this entry matches nothing.
        entry->set("ProjectID", 777);
        account.invalidContent->add(entry);
    });

    load(); // while ready every change would go out at once

    EXPECT_EQ(listResets(), 0);
}

// Runs a probe at every change of one type the library announces, on the
// thread that announces it, and keeps what it measured.
class ChangeListener {
public:
    using Probe = std::function<int(const Zida::ContentItemChange&)>;

    // The delegate holds this object's address, so a listener has to stay where it is and has to
    // be destroyed before the manager.
    ChangeListener(ContentManager& manager, Zida::ContentItemChange::ChangeType type, Probe probe)
        : _manager(manager), _type(type), _probe(std::move(probe))
    {
        _manager.itemChanged += Poco::delegate(this, &ChangeListener::onChange);
    }
    ~ChangeListener() { _manager.itemChanged -= Poco::delegate(this, &ChangeListener::onChange); }

    // Returns a copy made under the lock, since changes may still arrive on another thread.
    std::vector<int> heard() const
    {
        std::lock_guard<std::mutex> lock(_lock);
        return _heard;
    }

private:
    void onChange(const void*, const Zida::ContentItemChange& change)
    {
        if (change.type != _type)
            return;
        // The lock is held while the probe runs. A probe must therefore not call heard(), nor
        // cause another change of the same type on its own thread, as the mutex cannot be locked
        // twice.
        std::lock_guard<std::mutex> lock(_lock);
        _heard.push_back(_probe(change));
    }

    ContentManager& _manager;
    const Zida::ContentItemChange::ChangeType _type;
    Probe _probe;
    mutable std::mutex _lock;
    std::vector<int> _heard;
};

// One way for the service to go wrong. The function is applied after a first load has succeeded,
// so that there is something to lose.
struct FailureCase {
    const char* description;
    std::function<void(VornTest::ServiceStandIn&)> breakService;
};

void PrintTo(const FailureCase& failure, std::ostream* os)
{
    *os << failure.description;
}

class FailedLoad : public CloudCatalogue, public ::testing::WithParamInterface<FailureCase> {};

// A first load of 1600 items succeeds; the second one renames an item and brings 1600 more before
// it fails. Nothing of it may remain: no rows, no new items in memory, no later sync time, and the
// renamed item has its old title again.
TEST_P(FailedLoad, storesNothingAndLeavesNoItemBehind)
{
    addRecords(1600);
    load();
    const Poco::Int64 firstSync = storedSyncSeconds();
    const Poco::Timestamp firstLoad = manager().lastCatalogueLoad();
    ContentItem* existing = manager().findItemByID(contentId(0));
    // Copied before the second load, since the item itself may be changed by it.
    const std::string title = existing->Title;
    standIn.editAccount([&](ServiceAccount& account) {
        account.addSampleContent(1600, standIn.rootURL());
        renameRecord(account, 0, "Renamed");
    });
    // Has to come after the edit above: some cases change record 3100, which exists only once the
    // second 1600 have been added.
    GetParam().breakService(standIn);

    EXPECT_THROW(load(true), Poco::Exception);

    EXPECT_EQ(rowCount("Items"), 1600);
    EXPECT_EQ(storedSyncSeconds(), firstSync);
    EXPECT_EQ(manager().lastCatalogueLoad(), firstLoad);
    // The same object, not a new one with the same id: others may hold a pointer to it.
    EXPECT_EQ(manager().findItemByID(contentId(0)), existing);
    // The changed item is as its rolled-back row.
    EXPECT_EQ(existing->Title.load(), title);
    EXPECT_EQ(storedTitle(contentId(0)), title);
    for (const int index : {1600, 2000, 3199})
        EXPECT_EQ(manager().findItemByID(contentId(index)), nullptr) << index;
}

// A record with AutoUpdate makes the load give up the item's local copy. A rollback restores rows
// but not deleted files, so the files must not be touched before the load is certain to succeed.
TEST_P(FailedLoad, leavesTheLocalCopyOfAnItemItsRecordWouldReplace)
{
    addRecords(1600);
    load();
    ContentItem* replaced = manager().findItemByID(contentId(0));
    // Returns the file and its sidecar; both have to outlast the failure.
    const std::vector<std::string> copy = giveLocalCopy(*replaced, "film.vorndvd");
    standIn.editAccount([&](ServiceAccount& account) {
        account.addSampleContent(1600, standIn.rootURL());
        autoUpdateRecord(account, 0);
    });
    GetParam().breakService(standIn);

    EXPECT_THROW(load(true), Poco::Exception);

    EXPECT_TRUE(allExist(copy));
    ASSERT_EQ(manager().findItemByID(contentId(0)), replaced);
    EXPECT_EQ(replaced->StorageStatus, ContentItem::StoredLocally);
    EXPECT_EQ(replaced->QueuePriority, ContentItem::NotQueued);
    EXPECT_EQ(replaced->localFileName(), copy[0]);
    // The item's fields were checked above; its row has to say the same, or the next start would
    // show another state.
    const StoredState stored = storedState(contentId(0));
    EXPECT_EQ(stored.storageStatus, ContentItem::StoredLocally);
    EXPECT_EQ(stored.queuePriority, ContentItem::NotQueued);
    EXPECT_EQ(stored.localFileName, copy[0]);
}

INSTANTIATE_TEST_SUITE_P(Failures, FailedLoad,
    ::testing::Values(
        FailureCase{"service error",
            [](VornTest::ServiceStandIn& s) {
                // The withdrawn list is asked for after the content, so the error arrives when
                // records have already been applied.
                s.failOperation("invalid_content", VornTest::ServiceStandIn::serviceError(500, "Down for repair"));
            }},
        FailureCase{"malformed record on the second page",
            [](VornTest::ServiceStandIn& s) {
                s.editAccount([](ServiceAccount& account) {
                    account.content[3100].record->set("ProjectID", "many");
                    // A text that is present is sent instead of the record, so it has to be
                    // emptied for the change above to reach the load.
                    account.content[3100].text.clear();
                });
            }},
        FailureCase{"second page that does not parse",
            [](VornTest::ServiceStandIn& s) {
                // Sets the text alone, which is then sent as it stands: a string that is cut off
                // in the middle.
                s.editAccount([](ServiceAccount& account) { account.content[3100].text = "{\"Title\": \"cut"; });
            }},
        FailureCase{"not JSON",
            [](VornTest::ServiceStandIn& s) {
                // The status is 200, so the load has to notice from the body that this is no
                // answer to its question.
                s.failOperation("invalid_content", VornTest::standInReply(200, "<html/>", "text/html"));
            }},
        FailureCase{"withdrawn list is an object",
            [](VornTest::ServiceStandIn& s) {
                // Valid JSON, but an object where a list is expected. Taking it for an empty list
                // would let a broken answer pass.
                s.failOperation("invalid_content", VornTest::standInReply(200, "{}"));
            }},
        FailureCase{"withdrawn element is not an object",
            [](VornTest::ServiceStandIn& s) {
                s.failOperation("invalid_content", VornTest::standInReply(200, "[7]"));
            }}),
    VornTest::DescriptionName());

// A list shown while a load makes its items may hold them; when the load
// then fails, whoever shows them hears of it before they are deleted, even
// while the library updates.
TEST_F(CloudCatalogue, aFailedLoadTellsOfTheResetBeforeItDeletesTheItemsItMade)
{
    addRecords(2);
    // A withdrawn record without its project fails the load once its items
    // are made.
    standIn.editAccount([](ServiceAccount& account) {
        Poco::JSON::Object::Ptr entry = new Poco::JSON::Object;
        entry->set("Title", "Without a project");
        account.invalidContent->add(entry);
    });
    // Ready, so that the first item's addition goes out as it happens; whoever
    // shows it holds it (here through its download), and the library updates
    // from then on.
    manager().setStatus(ContentManager::Ready);
    // The item lets go of this when it is deleted: the count of references
    // tells whether it still lived when the reset was heard.
    Poco::SharedPtr<Zida::Download> held(new Zida::Download(Zida::URI(), fixture.dir.file("film.part"), "FILM"));
    ChangeListener shown(manager(), Zida::ContentItemChange::Added, [&](const Zida::ContentItemChange& change) {
        // The count is 1 only while the test alone holds the download. Once the first item has
        // taken it the count is 2, so later additions leave it alone.
        if (held.referenceCount() == 1) {
            change.item->setDownload(held);
            manager().setStatus(ContentManager::Updating);
        }
        return 0;
    });
    ChangeListener resets(manager(), Zida::ContentItemChange::ListReset,
                          [&](const Zida::ContentItemChange&) { return held.referenceCount(); });

    EXPECT_THROW(load(true), Poco::Exception);
    // Two references are the test's and the item's, so the item still lived at that moment; 1
    // would mean that it had been deleted already. The single entry also says that the reset was
    // heard exactly once.
    EXPECT_EQ(resets.heard(), std::vector<int>{2}) << "references to the item's download when the reset was heard";
    // Afterwards the item is gone and has let go of the download.
    EXPECT_EQ(held.referenceCount(), 1);
    EXPECT_EQ(manager().findItemByID(contentId(0)), nullptr);
}

TEST_F(CloudCatalogue, aLoadThatCannotStoreItsTimeForgetsItsItemsEvenThoseItsCleanUpDeleted)
{
    addRecords(2);
    standIn.editAccount([](ServiceAccount& account) {
        Poco::JSON::Object::Ptr entry = new Poco::JSON::Object;
        // Project 2 is the second of the two new records, so the same load creates this item and
        // withdraws it again.
        entry->set("ProjectID", 2);
        account.invalidContent->add(entry);
    });
    manager().setStatus(ContentManager::Ready); // so the load's clean-up deletes the withdrawn item at once
    {
        Poco::Data::Session session(manager().getSession());
        // Without this table the load fails when it stores its time, after the items have been
        // made and cleaned up.
        session << "DROP TABLE Sync", now;
    }

    EXPECT_THROW(load(true), Poco::Exception);

    // The failed load forgets the items it made, and one of them no longer exists by then. It must
    // not reach for that one a second time.
    EXPECT_EQ(manager().findItemByID(contentId(0)), nullptr);
    EXPECT_EQ(manager().findItemByID(contentId(1)), nullptr);
    EXPECT_EQ(rowCount("Items"), 0);
}

// Unlike in the test before, these items come from an earlier, stored load. Their rows return with
// the rollback, so the items have to return to memory as well, even the one that the clean-up
// deleted.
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
    EXPECT_EQ(manager().findItemByID(contentId(1))->Title.load(), title);
    // Looked up again, because the clean-up may have deleted the earlier object; what is found can
    // be a new one made from the row.
    ContentItem* withdrawn = manager().findItemByID(contentId(2));
    ASSERT_NE(withdrawn, nullptr);
    EXPECT_FALSE(withdrawn->invalid);
    EXPECT_EQ(withdrawn->Title.load(), storedTitle(contentId(2)));
}

// Gets the manager as well as the service, because one of the failures lies in the database.
struct LateFailureCase {
    const char* description;
    std::function<void(VornTest::ServiceStandIn&, ContentManager&)> breakLoad;
};

void PrintTo(const LateFailureCase& failure, std::ostream* os)
{
    *os << failure.description;
}

// Failures that come after the load has withdrawn an item.
class FailureAfterWithdrawal : public CloudCatalogue, public ::testing::WithParamInterface<LateFailureCase> {};

// The manager is not set to Ready here, so the withdrawn item is just marked and not deleted.
// After the failure the same object has to be there, no longer marked, with its file and sidecar.
TEST_P(FailureAfterWithdrawal, leavesTheWithdrawnItemItsLocalCopy)
{
    addRecords(2);
    load();
    ContentItem* withdrawn = manager().findItemByID(contentId(1));
    const std::vector<std::string> copy = giveLocalCopy(*withdrawn, "withdrawn.vorndvd");
    // Comes after the first load and the local copy, both of which still need an intact service
    // and database.
    GetParam().breakLoad(standIn, manager());

    EXPECT_THROW(load(true), Poco::Exception);

    EXPECT_TRUE(allExist(copy));
    ASSERT_EQ(manager().findItemByID(contentId(1)), withdrawn);
    EXPECT_FALSE(withdrawn->invalid);
    EXPECT_EQ(withdrawn->StorageStatus, ContentItem::StoredLocally);
    EXPECT_EQ(withdrawn->localFileName(), copy[0]);
    const StoredState stored = storedState(contentId(1));
    EXPECT_EQ(stored.storageStatus, ContentItem::StoredLocally);
    EXPECT_EQ(stored.localFileName, copy[0]);
}

INSTANTIATE_TEST_SUITE_P(Failures, FailureAfterWithdrawal,
    ::testing::Values(
        LateFailureCase{"later withdrawn element is not an object",
            [](VornTest::ServiceStandIn& s, ContentManager&) {
                // The first element is valid and withdraws the item at index 1; only then does the
                // load meet the number 7 and fail.
                s.failOperation("invalid_content", VornTest::standInReply(200, R"([{"ProjectID": 2}, 7])"));
            }},
        LateFailureCase{"sync time cannot be stored",
            [](VornTest::ServiceStandIn& s, ContentManager& m) {
                // The list itself is in order, so the item is withdrawn without trouble, and the
                // load fails later when it writes to the dropped table.
                s.editAccount([](ServiceAccount& account) {
                    Poco::JSON::Object::Ptr entry = new Poco::JSON::Object;
                    entry->set("ProjectID", 2);
                    account.invalidContent->add(entry);
                });
                Poco::Data::Session session(m.getSession());
                session << "DROP TABLE Sync", now;
            }}),
    VornTest::DescriptionName());

// The counterpart to the failures above: once the load is stored, the copies do have to go, files
// and sidecars alike. The replaced item is queued for a new download, and the withdrawn one leaves
// altogether.
TEST_F(CloudCatalogue, aStoredLoadDeletesTheLocalCopiesItReplacedOrWithdrew)
{
    addRecords(3);
    load();
    ContentItem* replaced = manager().findItemByID(contentId(0));
    ContentItem* withdrawn = manager().findItemByID(contentId(2));
    const std::vector<std::string> replacedCopy = giveLocalCopy(*replaced, "replaced.vorndvd");
    const std::vector<std::string> withdrawnCopy = giveLocalCopy(*withdrawn, "withdrawn.vorndvd");
    standIn.editAccount([&](ServiceAccount& account) {
        autoUpdateRecord(account, 0);
        withdraw(account, 3); // the third record's
    });
    manager().setStatus(ContentManager::Ready); // so that every change goes out as it happens
    changes.clear();

    load(true);

    EXPECT_TRUE(noneExists(replacedCopy));
    EXPECT_TRUE(noneExists(withdrawnCopy));
    EXPECT_EQ(replaced->StorageStatus, ContentItem::CloudOnly);
    EXPECT_EQ(replaced->QueuePriority, ContentItem::Queued);
    const StoredState stored = storedState(contentId(0));
    EXPECT_EQ(stored.storageStatus, ContentItem::CloudOnly);
    EXPECT_EQ(stored.queuePriority, ContentItem::Queued);
    // The name is emptied in the row too; otherwise the next start would look for a file that has
    // been deleted.
    EXPECT_EQ(stored.localFileName, "");
    // The replaced item tells of its removal, then of its place in the queue.
    std::vector<Zida::ContentItemChange::ChangeType> replacedChanges;
    // Compares addresses without following them: the list also holds changes of the withdrawn
    // item, which may be deleted by now.
    for (const Zida::ContentItemChange& change : changes) {
        if (change.item == replaced)
            replacedChanges.push_back(change.type);
    }
    EXPECT_EQ(replacedChanges,
        (std::vector<Zida::ContentItemChange::ChangeType>{Zida::ContentItemChange::Changed,
            Zida::ContentItemChange::Changed}));
}

TEST_F(CloudCatalogue, aDownloadThatALoadReplacesIsCancelledOnlyOnceTheLoadIsStored)
{
    addRecords(1);
    load();
    ContentItem* item = manager().findItemByID(contentId(0));
    // The test keeps a reference of its own, so that the download's status can still be read after
    // the item has let go of it.
    const Poco::SharedPtr<Zida::Download> download(
        new Zida::Download(Zida::URI(), fixture.dir.file("film.vorndvd"), item->ContentId));
    item->setDownload(download);
    item->setLocalFileName(download->getPath());
    item->setStorageStatus(ContentItem::Downloading);
    standIn.editAccount([&](ServiceAccount& account) { autoUpdateRecord(account, 0); });
    // The load fails after it has applied the record that replaces the download, so the
    // replacement has to be taken back.
    standIn.failOperation("invalid_content", VornTest::ServiceStandIn::serviceError(500, "Down for repair"));

    EXPECT_THROW(load(true), Poco::Exception);

    // The failed load gives the item its download back, still running.
    EXPECT_EQ(item->download.load().get(), download.get());
    EXPECT_NE(download->getStatus(), Zida::Download::STATUS_FAILED);
    EXPECT_EQ(item->StorageStatus, ContentItem::Downloading);
    EXPECT_EQ(storedState(contentId(0)).storageStatus, ContentItem::Downloading);

    standIn.clearFailures();
    // The record still asks for a new download, so this load makes the same replacement again and
    // this time stores it.
    load(true);

    EXPECT_EQ(item->download.load().get(), nullptr);
    // A cancelled download reports the status FAILED, which is why the check after the failed load
    // was that it did not have it.
    EXPECT_EQ(download->getStatus(), Zida::Download::STATUS_FAILED);
    EXPECT_EQ(item->StorageStatus, ContentItem::CloudOnly);
    EXPECT_EQ(item->QueuePriority, ContentItem::Queued);
}

// A record with AutoUpdate makes the load look at a preference inside its own transaction.
// Whatever that first look stored is rolled back with the load, and reading and writing
// preferences has to work afterwards all the same.
TEST_F(CloudCatalogue, aFailedFirstLoadThatReadTheAutoUpdatePreferenceLeavesThePreferencesUsable)
{
    addRecords(1);
    standIn.editAccount([&](ServiceAccount& account) { autoUpdateRecord(account, 0); });
    standIn.failOperation("invalid_content", VornTest::ServiceStandIn::serviceError(500, "Down for repair"));

    EXPECT_THROW(load(), Poco::Exception);

    manager().preferences()->write("DisableAutoUpdate", 1);
    EXPECT_EQ(manager().preferences()->readInt("DisableAutoUpdate"), 1);
    standIn.clearFailures();
    // The record still has AutoUpdate, so this load meets the preference again, now with the value
    // 1 in place.
    EXPECT_NO_THROW(load());
}

TEST_F(CloudCatalogue, aServiceErrorCarriesTheServicesMessage)
{
    standIn.failOperation("content", VornTest::ServiceStandIn::serviceError(500, "Account locked"));
    try {
        load();
        FAIL() << "no error";
    } catch (const Zida::SOAPException& e) {
        // The text the service sent has to arrive unchanged, not replaced by a general message
        // about status 500. An exception of another type is not caught here and fails the test.
        EXPECT_EQ(e.message(), "Account locked");
    }
}

struct RecordErrorCase {
    const char* description;
    // Changes the records of the second load: 0 to 2 are of items the first
    // load made, 3 to 5 new.
    std::function<void(ServiceAccount&)> edit;
    // The message the load fails with; empty when it succeeds.
    const char* error;
};

void PrintTo(const RecordErrorCase& failure, std::ostream* os)
{
    *os << failure.description;
}

// A load reads every record before it applies any: a record's error is still
// the one applying it meets first, and only a record that is applied meets one.
class RecordErrors : public CloudCatalogue, public ::testing::WithParamInterface<RecordErrorCase> {};

// Three items exist already; the second load brings their records again and three new ones, one or
// two of which are edited by the case. It either stores all six or fails with the expected message
// and leaves three.
TEST_P(RecordErrors, failTheLoadAsApplyingTheRecordsInTurnMeetsThem)
{
    addRecords(3);
    load();
    standIn.editAccount([&](ServiceAccount& account) {
        account.addSampleContent(3, standIn.rootURL());
        GetParam().edit(account);
        // The records were edited after their texts had been made, so the texts are emptied to
        // have the edited records sent.
        for (ServiceContent& content : account.content)
            content.text.clear();
    });

    if (*GetParam().error == '\0') {
        EXPECT_NO_THROW(load(true));
        EXPECT_EQ(rowCount("Items"), 6);
        return;
    }
    try {
        load(true);
        // Does not leave the test, so the number of rows is still checked below.
        ADD_FAILURE() << "the load did not fail";
    } catch (const Poco::Exception& e) {
        EXPECT_EQ(e.message(), GetParam().error);
    }
    EXPECT_EQ(rowCount("Items"), 3);
}

// The sample records name their author before their directors.
void directorsWithoutName(ServiceAccount& account, int index, const std::string& contentType)
{
    // A shared pointer to the account's own record, so the changes below need not be written back.
    Poco::JSON::Object::Ptr record = account.content[index].record;
    record->set("ContentType", contentType);
    // Entry 0 is the author and entry 1 the directors. Without its Name the entry is faulty only
    // for a load that gets as far as reading it.
    record->getObject("Tagging")->getArray("Entries")->getObject(1)->remove("Name");
}

// The first case succeeds because the type of a record is needed only to create an item, and
// record 0 already has one.
INSTANTIATE_TEST_SUITE_P(Records, RecordErrors,
    ::testing::Values(
        RecordErrorCase{"the record of an existing item without its type",
            [](ServiceAccount& account) { account.content[0].record->remove("ContentType"); }, ""},
        RecordErrorCase{"a new record without its type before a malformed one",
            [](ServiceAccount& account) {
                // Both records are faulty. The message has to be that of record 3, which is
                // applied first, even though record 4 was read before anything was applied.
                account.content[3].record->remove("ContentType");
                account.content[4].record->set("ProjectID", "many");
            },
            "Content record without \"ContentType\""},
        RecordErrorCase{"a new record with a title of null before one without its type",
            [](ServiceAccount& account) {
                // An empty Var becomes null in JSON. A title of null is reported like a title that
                // is not there.
                account.content[3].record->set("Title", Poco::Dynamic::Var());
                account.content[4].record->remove("ContentType");
            },
            "Content record without \"Title\""},
        RecordErrorCase{"a film whose directors have no name",
            [](ServiceAccount& account) { directorsWithoutName(account, 3, "vornDVD"); },
            "Content record without \"Name\""},
        RecordErrorCase{"a book whose directors have no name after its author",
            [](ServiceAccount& account) { directorsWithoutName(account, 3, "eBook"); }, ""},
        RecordErrorCase{"a film whose directors have no name and whose category is missing",
            [](ServiceAccount& account) {
                // Two faults in one record: for a film the directors' name is needed before the
                // categories, so the name is reported.
                directorsWithoutName(account, 3, "vornDVD");
                account.content[3].record->remove("Categories");
            },
            "Content record without \"Name\""},
        RecordErrorCase{"a book whose directors have no name and whose category is missing",
            [](ServiceAccount& account) {
                // The same two faults in a book: it has its author from entry 0 and does not need
                // the directors' name, so the categories are the first thing found missing.
                directorsWithoutName(account, 3, "eBook");
                account.content[3].record->remove("Categories");
            },
            "Content record without \"Categories\""}),
    VornTest::DescriptionName());

TEST_F(CloudCatalogue, pageElementsThatAreNotRecordsFailTheLoad)
{
    // A number instead of a record, a record that lacks nearly all its fields, and an object
    // instead of a list. Each has to fail the load as a whole, so that no item is stored.
    for (const char* page : {"[1]", "[{\"ContentType\": \"vornDVD\"}]", "{\"records\": []}"}) {
        standIn.failOperation("content", VornTest::standInReply(200, page));
        EXPECT_THROW(load(), Poco::Exception) << page;
    }
    EXPECT_EQ(rowCount("Items"), 0);
}

} // namespace
