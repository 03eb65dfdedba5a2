/*
 * Requests item lists from a content manager and checks the titles, the result code and the calls
 * the receiving list gets. The fixture writes shops, categories and items through one manager,
 * then opens a second one on the same catalogue, so the lists come from stored data. A request
 * combines a filter, a search text, a category path and flags; the list is prepared, given items
 * and finished. Later tests cover the empty catalogue, items that fail their storage check, a
 * write blocked by another program and the resets that a new filter publishes.
 */
#include "HeldCatalogue.h"
#include "ManagerTestSupport.h"

#include "item/BaseContentItemList.h"
#include "item/ContentCategory.h"
#include "item/ContentItem.h"
#include "support/Polling.h"

#include <Poco/Data/Session.h>
#include <Poco/Data/Statement.h>
#include <Poco/Delegate.h>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

using namespace Poco::Data::Keywords;
using Zida::ContentCategory;
using Zida::ContentItem;
using Zida::ContentItemChange;
using Zida::ContentManager;

namespace {

// Records what the manager hands to a list.
class RecordingList : public Zida::BaseContentItemList {
public:
    // The base class keeps the category node, which one test reads back. Clearing the titles lets
    // one list serve several requests.
    void prepare(std::size_t expectedCount, const ContentCategory* node) override
    {
        BaseContentItemList::prepare(expectedCount, node);
        ++prepared;
        titles.clear();
    }
    void addItem(ContentItem* item) override { titles.push_back(item->Title); }
    void finish() override
    {
        ++finished;
        // Sorting makes the comparison independent of the order in which the manager delivers. It
        // goes by bytes, so the title that starts with a non-ASCII letter comes after the plain
        // ones in the expected lists.
        std::sort(titles.begin(), titles.end());
    }
    bool empty() const override { return titles.empty(); }

    int prepared = 0;
    int finished = 0;
    std::vector<std::string> titles;
};

struct StoredItem {
    const char* title;
    ContentItem::ContentType type;
    // The word enum is required: ContentItem also has a data member of this name, which hides the
    // type. The same goes for Visibility below.
    enum ContentItem::StorageStatus storage;
    enum ContentItem::Visibility visibility;
    int shop;
    std::vector<std::uint32_t> categories;
    const char* director;
    const char* summary;
};

// Two shops ("Audio" 2 and "Film" 1) with categories 10, 30 (Film) and 20
// (Audio), five items, and a disc.
const std::vector<StoredItem> catalogue{
    {"Alpha", ContentItem::VideoArchive, ContentItem::StoredLocally, ContentItem::Shown, 1, {10}, "Ann Director", ""},
    {"Beta", ContentItem::DVDVideo, ContentItem::CloudOnly, ContentItem::Shown, 2, {20}, "", "A summary of rivers"},
    {"Gamma", ContentItem::AudioCollection, ContentItem::CloudOnly, ContentItem::Hidden, 1, {10, 20, 30}, "", ""},
    {"Delta", ContentItem::EBook, ContentItem::StoredLocally, ContentItem::Expired, 2, {}, "",
     "Gro\xC3\x9F" "e Fl\xC3\xBC" "sse and Lakes"},
    {"\xC3\x89p\xC3\xA9" "e", ContentItem::PlainMediaFile, ContentItem::RemovableMedia, ContentItem::Shown, 0, {}, "", ""}};

// The literal is split before the final "e" because a hex escape takes in all hex digits that
// follow, and "e" is one.
const std::string EPEE = "\xC3\x89p\xC3\xA9" "e";

class ItemListRequest : public ::testing::Test {
protected:
    ContentManager& manager() { return *fixture.manager; }

    // Writes the catalogue and reopens the manager on it, ready.
    void openCatalogue(const std::vector<StoredItem>& items)
    {
        manager().initDataBase();
        {
            // The block ends this session before the items are written.
            Poco::Data::Session session(manager().getSession());
            session << "INSERT INTO Shops (id, Title, Description, URL, Category, CategoryDesc, Icon, InAppPurchase) "
                       "VALUES (1, 'Film', '', '', 0, '', NULL, 0), (2, 'Audio', '', '', 0, '', NULL, 0)",
                now;
            session << "INSERT INTO ShopCategories (Shop, Parent, CloudID, Name) VALUES "
                       "(1, 0, 10, 'Drama'), (1, 0, 30, 'Quiet'), (2, 0, 20, 'Poetry')",
                now;
        }
        for (const StoredItem& stored : items) {
            // Each item gets a real file, the cloud-only ones too; what the manager is to believe
            // about its storage is set separately below.
            const std::string file = fixture.dir.write(std::string("Downloads/") + stored.title, "content");
            ContentItem item(&manager(), Zida::URI("file", file), stored.type, false);
            item.Title = stored.title;
            // The offset of the element within the vector gives the index, so project ids run from
            // 100 in catalogue order: Alpha is 100 and Beta 101. This works only because the loop
            // variable is a reference into the vector.
            item.ProjectId = 100 + (&stored - items.data());
            item.StorageStatus = stored.storage;
            item.Visibility = stored.visibility;
            item.ShopId = stored.shop;
            item.Categories = stored.categories;
            item.Director = stored.director;
            item.Summary = stored.summary;
            item.DBinsert();
        }
        // Replaces the manager that wrote the data. Item pointers and event subscriptions that
        // belong to the old one end here, so take them after this call. The status path has to be
        // set before initDataBase, which opens the catalogue there.
        fixture.manager = std::make_unique<ContentManager>();
        manager().setStatusPath(fixture.statusPath());
        manager().initDataBase();
        manager().activateDiscCategory(fixture.dir.file("media"));
        manager().setStatus(ContentManager::Ready);
    }

    int request(const std::string& search, const std::string& path, int flags = 0)
    {
        return manager().getItemList(search, path, flags, list);
    }

    VornTest::ManagerFixture fixture;
    RecordingList list;
};

struct ListCase {
    const char* name;
    ContentManager::Filter filter;
    const char* search;
    const char* path;
    // Bits that can be combined: 1 ignores the filter, 2 keeps videos only, 4 keeps playable items
    // only.
    int flags;
    std::vector<std::string> titles;
    // The number that getItemList returns: 0 for a filled list, 3 when the search matches nothing,
    // 5 when the category has nothing to show.
    int result;
};

void PrintTo(const ListCase& c, std::ostream* out) { *out << c.name; }

class ListContents : public ItemListRequest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(ListContents, keepTheItemsOfTheCategoryThatPassFilterSearchAndFlags)
{
    openCatalogue(catalogue);
    manager().setFilter(GetParam().filter);
    EXPECT_EQ(request(GetParam().search, GetParam().path, GetParam().flags), GetParam().result);
    EXPECT_EQ(list.titles, GetParam().titles);
    EXPECT_EQ(list.prepared, 1);
}

// This filter drops Gamma, which is hidden, and Delta, which has expired. The next one drops these
// as well and also the cloud-only Beta, so Delta is missing there although it is stored locally.
const ContentManager::Filter visible = ContentManager::FilterVisible;
const ContentManager::Filter notCloud = ContentManager::FilterNotCloudOnly;
const ContentManager::Filter all = ContentManager::FilterAll;

// Membership follows the path. "/categories/1" goes by the item's shop, but "/categories/2/20"
// goes by its category numbers, so Gamma appears there although its shop is 1. Category 30 holds
// only Gamma, which the visible filter drops, hence result 5; with a search text an empty outcome
// gives 3 instead. An unknown path lists all items that pass the filter. Searches look at title,
// director and summary and ignore case, also for non-ASCII letters.
INSTANTIATE_TEST_SUITE_P(Catalogue, ListContents, ::testing::Values(
    ListCase{"VisibleItems", visible, "", "", 0, {"Alpha", "Beta", EPEE}, 0},
    ListCase{"NotOnlyInTheCloud", notCloud, "", "/titles", 0, {"Alpha", EPEE}, 0},
    ListCase{"AllItems", all, "", "/artists", 0, {"Alpha", "Beta", "Delta", "Gamma", EPEE}, 0},
    ListCase{"FlagOneIgnoresTheFilter", notCloud, "", "/recent", 1, {"Alpha", "Beta", "Delta", "Gamma", EPEE}, 0},
    ListCase{"PathWithoutLeadingSlash", visible, "", "recent", 0, {"Alpha", "Beta", EPEE}, 0},
    ListCase{"UnknownPathListsAll", visible, "", "/nowhere/at/all", 0, {"Alpha", "Beta", EPEE}, 0},
    ListCase{"Shop", visible, "", "/categories/1", 0, {"Alpha"}, 0},
    ListCase{"ShopCategory", all, "", "/categories/2/20", 0, {"Beta", "Gamma"}, 0},
    ListCase{"EmptyShopCategory", visible, "", "/categories/1/30", 0, {}, 5},
    ListCase{"CategoriesNode", all, "", "/categories", 0, {}, 5},
    ListCase{"Disc", visible, "", "/disc", 0, {EPEE}, 0},
    ListCase{"VideoOnly", all, "", "", 2, {"Alpha", "Beta"}, 0},
    ListCase{"PlayableOnly", all, "", "", 4, {"Alpha", "Beta", "Gamma"}, 0},
    ListCase{"TitleInOtherCase", visible, "aLPHA", "", 0, {"Alpha"}, 0},
    ListCase{"NonAsciiInOtherCase", visible, "\xC3\xA9P\xC3\x89" "E", "", 0, {EPEE}, 0},
    ListCase{"Director", visible, "ann dir", "", 0, {"Alpha"}, 0},
    ListCase{"SummaryOnly", visible, "RIVERS", "", 0, {"Beta"}, 0},
    ListCase{"PlainWordInANonAsciiSummary", all, "LAKES", "", 0, {"Delta"}, 0},
    ListCase{"NonAsciiWordInOtherCase", all, "FL\xC3\x9C" "SSE", "", 0, {"Delta"}, 0},
    ListCase{"NonAsciiWordAgainstPlainTexts", all, "\xC3\xBC", "/titles", 0, {"Delta"}, 0},
    ListCase{"SearchMatchesNothing", visible, "nothing", "", 0, {}, 3},
    ListCase{"SearchMatchesNothingInAShop", visible, "nothing", "/categories/2/20", 0, {}, 3},
    ListCase{"ShopWithNothingPassing", notCloud, "", "/categories/2", 0, {}, 5},
    ListCase{"BothTypeFlags", visible, "", "/titles", 2 | 4, {"Alpha", "Beta"}, 0}));

TEST_F(ItemListRequest, cloudOnlyItemsUnderFilterOneLeaveTheTitlesViewEmpty)
{
    // Beta and Gamma, both only in the cloud, so the filter leaves nothing. The titles view
    // reports this with a code of its own, and the empty list is still finished.
    openCatalogue({catalogue[1], catalogue[2]});
    manager().setFilter(ContentManager::FilterNotCloudOnly);
    EXPECT_EQ(request("", "/titles"), ContentManager::ListNoCategoryMatch);
    EXPECT_EQ(list.finished, 1);
}

// The node has only subcategories to offer. The list learns the node through prepare, but no
// finish follows, so a list must not count on the two calls coming in pairs.
TEST_F(ItemListRequest, theCategoriesNodeIsPreparedButNeverFilled)
{
    openCatalogue(catalogue);
    EXPECT_EQ(request("", "/categories"), ContentManager::ListShopCategoryEmpty);
    EXPECT_EQ(list.prepared, 1);
    EXPECT_EQ(list.finished, 0);
    ASSERT_NE(list.category, nullptr);
    EXPECT_EQ(list.category->type, ContentCategory::Categories);
}

// The request returns before prepare, so whatever the list held before stays in it.
TEST_F(ItemListRequest, whileInitialisingTheListIsNotTouched)
{
    openCatalogue(catalogue);
    manager().setStatus(ContentManager::Initialising);
    EXPECT_EQ(request("", ""), ContentManager::ListNoItems);
    EXPECT_EQ(list.prepared, 0);
}

class EmptyCatalogue : public ItemListRequest, public ::testing::WithParamInterface<ContentManager::CloudStatus> {};

// With no items at all the search text plays no part: the result tells about the cloud and not
// about a failed search. Of the four statuses, only CloudAvailable gives the plain ListNoItems.
TEST_P(EmptyCatalogue, tellsWhetherTheCloudIsAvailable)
{
    openCatalogue({});
    manager().setCloudStatus(GetParam());
    const int expected = GetParam() == ContentManager::CloudAvailable ? ContentManager::ListNoItems
                                                                       : ContentManager::ListNoItemsCloudUnavailable;
    EXPECT_EQ(request("anything", "/titles"), expected);
    EXPECT_EQ(list.finished, 1);
}

INSTANTIATE_TEST_SUITE_P(CloudStatuses, EmptyCatalogue, ::testing::Values(
    ContentManager::CloudUnavailable, ContentManager::CloudSignInRenewal, ContentManager::CloudOffline,
    ContentManager::CloudAvailable));

TEST_F(ItemListRequest, aRequestFirstDropsTheItemsThatFailTheirStorageCheck)
{
    openCatalogue(catalogue);
    ContentItem* alpha = manager().findItem(fixture.dir.file("Downloads/Alpha"));
    ASSERT_NE(alpha, nullptr);
    // Copied beforehand because the request drops the item, after which the pointer must not be
    // used.
    const std::string id = alpha->ContentId;
    alpha->invalidate(false);

    request("", "");
    EXPECT_EQ(manager().findItemByID(id), nullptr);
    EXPECT_EQ(list.titles, (std::vector<std::string>{"Beta", EPEE}));
}

// Whether a connection has begun a write to the catalogue that it has not
// stored yet: it holds the lock a writer takes first.
bool writeBegunOn(const std::string& catalogue)
{
    sqlite3* connection = nullptr;
    bool begun = false;
    if (sqlite3_open_v2(catalogue.c_str(), &connection, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        // BEGIN IMMEDIATE asks for the writer's lock at once. SQLite grants it beside a mere
        // reader, so a busy result points to another writer and not to the read transaction that
        // the test itself holds open. No busy timeout is set, so the answer comes immediately.
        const int result = sqlite3_exec(connection, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        // A lock obtained by the probe has to be given back, or the probe itself would block the
        // write it is looking for.
        if (result == SQLITE_OK)
            sqlite3_exec(connection, "ROLLBACK", nullptr, nullptr, nullptr);
        begun = result == SQLITE_BUSY;
    }
    // Also needed after a failed open, for which SQLite usually still returns a handle; closing
    // null does nothing.
    sqlite3_close(connection);
    return begun;
}

// The program's own promptness: a list asks nothing of the catalogue when
// no item failed its storage check.
constexpr auto listedWithin = std::chrono::seconds(5);

TEST_F(ItemListRequest, aRequestDoesNotWaitForAWriteThatWaitsForAnotherProgram)
{
    openCatalogue(catalogue);
    // Project id 101 is Beta, the second item of the catalogue.
    ContentItem* beta = manager().findItemByProjectId(101);
    ASSERT_NE(beta, nullptr);
    // Another program reads the catalogue: an item's write begins and then
    // waits in SQLite's busy wait to store it, keeping the catalogue's
    // connection meanwhile.
    VornTest::HeldCatalogue held(fixture.catalogue(), VornTest::HeldCatalogue::Reading);
    ASSERT_TRUE(held.held());
    // Needs a thread of its own, since the call does not return while the other program's read is
    // held.
    std::thread writer([beta] { beta->setQueuePriority(ContentItem::Queued); });
    // Without this wait the list could be requested before the write has begun, and the test would
    // pass without the situation it is about.
    const bool begun = VornTest::waitUntil([&] { return writeBegunOn(fixture.catalogue()); });

    // Runs on another thread so that a request that does get stuck shows as a timeout and does not
    // hang the test at this point.
    std::future<int> listed = std::async(std::launch::async, [&] { return request("", ""); });
    const bool answered = listed.wait_for(listedWithin) == std::future_status::ready;
    // Release and join come before the assertions. A failing ASSERT leaves the test at once, and
    // destroying a thread that is still joinable would end the whole program.
    held.release();
    writer.join();
    ASSERT_TRUE(begun) << "the item's write did not begin";
    EXPECT_TRUE(answered) << "the list waited for the item's write";
    EXPECT_EQ(listed.get(), ContentManager::ListFilled);
    EXPECT_EQ(list.titles, (std::vector<std::string>{"Alpha", "Beta", EPEE}));
    // Once the reader has gone the delayed write completes, so the new priority is in place after
    // the join.
    EXPECT_EQ(beta->QueuePriority, ContentItem::Queued);
}

class FilterChanges : public ItemListRequest {
protected:
    // Subscribes to the manager the fixture starts with. Tests of this class must not call
    // openCatalogue, which would replace that manager and lose the subscription.
    FilterChanges() { manager().itemChanged += Poco::delegate(this, &FilterChanges::onChange); }
    ~FilterChanges() override { manager().itemChanged -= Poco::delegate(this, &FilterChanges::onChange); }
    void onChange(const void*, const ContentItemChange& change) { changes.push_back(change); }
    std::vector<ContentItemChange> changes;
};

TEST_F(FilterChanges, aNewFilterPublishesOneListResetAndTheSameFilterNothing)
{
    manager().setStatus(ContentManager::Ready);
    // FilterVisible is the filter a new manager starts with, so setting it changes nothing and no
    // reset is published.
    manager().setFilter(ContentManager::FilterVisible);
    EXPECT_TRUE(changes.empty());

    manager().setFilter(ContentManager::FilterAll);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].type, ContentItemChange::ListReset);
    EXPECT_EQ(changes[0].item, nullptr);
    EXPECT_EQ(manager().filter(), ContentManager::FilterAll);

    manager().setStatus(ContentManager::Updating);
    manager().setFilter(ContentManager::FilterNotCloudOnly); // held until ready
    EXPECT_EQ(changes.size(), 1u);
    manager().setStatus(ContentManager::Ready);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1].type, ContentItemChange::ListReset);
}

} // namespace
