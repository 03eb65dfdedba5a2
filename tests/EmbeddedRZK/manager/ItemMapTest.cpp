/*
 * Checks that the content manager keeps its in-memory items and the rows of the Items table in
 * step: when items are added, looked up, cleaned out after their files vanish, and loaded again by
 * a second manager. Tests build items with newItem, hand them to addItem and then look at the
 * result through the lookup methods, the row count or the recorded change notices. The database
 * has to be initialised before items are added, which SetUp does. The status a test sets
 * beforehand matters, because announcements and clean depend on it.
 */
#include "ManagerTestSupport.h"

#include "item/ContentItem.h"

#include <Poco/Data/Statement.h>
#include <Poco/Delegate.h>

#include <gtest/gtest.h>

#include <vector>

using namespace Poco::Data::Keywords;
using Zida::ContentItem;
using Zida::ContentItemChange;
using Zida::ContentManager;

namespace {

class ItemMap : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture.manager->initDataBase();
        fixture.manager->itemChanged += Poco::delegate(this, &ItemMap::onChange);
    }
    // Members are destroyed in reverse order, so the changes vector goes before the manager.
    // Unsubscribing here keeps a late notice from reaching a dead vector.
    void TearDown() override { fixture.manager->itemChanged -= Poco::delegate(this, &ItemMap::onChange); }

    // With a file name the item is marked StoredLocally without a check that the file exists,
    // which lets tests build items whose file is gone. An empty name leaves uri and status at
    // their defaults.
    ContentItem* newItem(const std::string& contentId, std::uint64_t projectId, const std::string& file)
    {
        auto* item = new ContentItem(fixture.manager.get());
        item->ContentId = contentId;
        item->ProjectId = projectId;
        if (!file.empty()) {
            item->uri = Zida::URI::forFile(file);
            item->StorageStatus = ContentItem::StoredLocally;
        }
        return item;
    }

    // Counts through the database, so an item that is merely in the map does not show up here.
    int itemRows()
    {
        Poco::Data::Session session(fixture.manager->getSession());
        return VornTest::rowCount(session, "Items");
    }

    void onChange(const void*, const ContentItemChange& change) { changes.push_back(change); }

    VornTest::ManagerFixture fixture;
    std::vector<ContentItemChange> changes;
};

} // namespace

TEST_F(ItemMap, storedItemGetsItsRowAndIsAnnouncedAsAdded)
{
    fixture.manager->setStatus(ContentManager::Ready);
    // The empty content id makes addItem supply one, as the checks below expect.
    ContentItem* item = newItem("", 0, fixture.dir.write("film.mp4", "x"));
    fixture.manager->addItem(item, true);

    EXPECT_NE(item->id, 0u);
    EXPECT_FALSE(item->ContentId.empty());
    // The same pointer comes back: the manager holds the object it was given, not a copy.
    EXPECT_EQ(fixture.manager->findItemByID(item->ContentId), item);
    EXPECT_EQ(itemRows(), 1);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].type, ContentItemChange::Added);
    EXPECT_EQ(changes[0].item, item);
}

TEST_F(ItemMap, nothingIsAnnouncedWhileInitialising)
{
    fixture.manager->setStatus(ContentManager::Initialising);
    // With false as second argument the item gets no row, hence the count of 0.
    fixture.manager->addItem(newItem("a", 0, ""), false);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(itemRows(), 0);
}

TEST_F(ItemMap, lookupsFindByContentIdProjectIdAndPathInAnyLetterCase)
{
    const std::string film = fixture.dir.write("Größe Film.MP4", "x");
    fixture.manager->addItem(newItem("a", 0, ""), false);
    fixture.manager->addItem(newItem("b", 77, film), false);

    EXPECT_EQ(fixture.manager->findItemByID("b")->ProjectId, 77u);
    EXPECT_EQ(fixture.manager->findItemByID("c"), nullptr);
    EXPECT_EQ(fixture.manager->findItemByProjectId(77)->ContentId, "b");
    // Project id 0 means "none": item "a" carries it, yet must not be found by it.
    EXPECT_EQ(fixture.manager->findItemByProjectId(0), nullptr);
    EXPECT_EQ(fixture.manager->findItemByProjectId(78), nullptr);
    // Letter case is folded one letter at a time, so ö matches Ö, but ß does not match the two
    // letters SS.
    EXPECT_EQ(fixture.manager->findItem(fixture.dir.file("GRÖSSE FILM.mp4")), nullptr);
    EXPECT_EQ(fixture.manager->findItem(fixture.dir.file("GRÖßE FILM.mp4"))->ContentId, "b");
    EXPECT_EQ(fixture.manager->findItem(fixture.dir.file("other.mp4")), nullptr);
}

TEST_F(ItemMap, cleanDropsLocalItemsWhoseFileIsGoneAndTurnsServiceItemsBackToTheCloud)
{
    fixture.manager->setStatus(ContentManager::Ready);
    const std::string kept = fixture.dir.write("kept.mp4", "x");
    ContentItem* present = newItem("present", 0, kept);
    ContentItem* localGone = newItem("local", 0, fixture.dir.file("gone.mp4"));
    // The project id of 5 makes this a service item, so losing its file sends it back to the cloud
    // instead of deleting it.
    ContentItem* serviceGone = newItem("service", 5, fixture.dir.file("gone2.mp4"));
    for (ContentItem* item : {present, localGone, serviceGone})
        fixture.manager->addItem(item, true);
    ASSERT_EQ(itemRows(), 3);

    fixture.manager->clean();

    EXPECT_EQ(fixture.manager->findItemByID("present"), present);
    EXPECT_EQ(fixture.manager->findItemByID("local"), nullptr);
    ASSERT_EQ(fixture.manager->findItemByID("service"), serviceGone);
    EXPECT_EQ(serviceGone->StorageStatus, ContentItem::CloudOnly);
    EXPECT_TRUE(serviceGone->localFileName().empty());
    EXPECT_EQ(itemRows(), 2);
    // Reads the row itself, to show that the new status was stored and not just changed in memory.
    Poco::Data::Session session(fixture.manager->getSession());
    int status = -1;
    session << "SELECT StorageStatus FROM Items WHERE ContentId='service'", into(status), now;
    EXPECT_EQ(status, ContentItem::CloudOnly);
}

TEST_F(ItemMap, cleanDeletesNothingWhileTheManagerIsBusy)
{
    fixture.manager->addItem(newItem("local", 0, fixture.dir.file("gone.mp4")), true);
    // The same item goes through both rounds, so a deletion in either one fails the test.
    for (auto status : {ContentManager::Initialising, ContentManager::Updating}) {
        fixture.manager->setStatus(status);
        fixture.manager->clean();
        EXPECT_NE(fixture.manager->findItemByID("local"), nullptr);
    }
    EXPECT_EQ(itemRows(), 1);
}

TEST_F(ItemMap, storedItemsComeBackAfterARestart)
{
    ContentItem* item = newItem("", 9, "");
    item->Title = "Film";
    // 258 is 0x0102 and fills two bytes, which makes the byte order visible in the blob check
    // below.
    item->Categories = {1, 2, 258};
    fixture.manager->addItem(item, true);
    const std::string contentId = item->ContentId;

    // A second manager on the same status folder shares no objects with the first, so what it
    // finds was read from the database.
    ContentManager restarted;
    restarted.setStatusPath(fixture.statusPath());
    restarted.initDataBase();
    ContentItem* loaded = restarted.findItemByID(contentId);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Title.load(), "Film");
    EXPECT_EQ(loaded->ProjectId, 9u);
    EXPECT_EQ(loaded->Categories.load(), (std::vector<std::uint32_t>{1, 2, 258}));

    Poco::Data::Session session(fixture.manager->getSession());
    Poco::Data::BLOB blob;
    session << "SELECT Categories FROM Items WHERE ContentId=?", useRef(contentId), into(blob), now;
    // Each category takes four bytes, lowest first: 258 becomes 2, 1, 0, 0.
    const std::vector<unsigned char> expected{1, 0, 0, 0, 2, 0, 0, 0, 2, 1, 0, 0};
    EXPECT_EQ(std::vector<unsigned char>(blob.begin(), blob.end()), expected);
}

TEST_F(ItemMap, changingTheContentFolderOfARunningManagerDropsItemsWhoseFileIsGone)
{
    fixture.manager->addItem(newItem("local", 0, fixture.dir.file("gone.mp4")), true);
    fixture.manager->setStatus(ContentManager::Ready);
    // No call to clean is made here; changing the folder of a Ready manager has to drop the item
    // by itself.
    fixture.manager->setContentPath(fixture.dir.file("Elsewhere"));
    EXPECT_EQ(fixture.manager->contentPath(), fixture.dir.file("Elsewhere"));
    EXPECT_EQ(fixture.manager->findItemByID("local"), nullptr);
}
