/*
 * Checks how a ContentItem moves between its members and its row in the Items table of an SQLite
 * catalogue. Most tests write through the item, with DBinsert, DBupdateMetaData or a setter, and
 * then examine the row as plain column text and as an item loaded again with reload. Damaged and
 * older rows go in through raw SQL instead, to show what loading makes of them. An id of 0 marks
 * an item without a row: DBinsert then creates one, while a later call on the same item updates
 * that row. The fixture's list of published changes shows which calls notify and which stay
 * silent.
 */
#include "CatalogueFixture.h"

#include "manager/UserData.h"

#include <Poco/Data/DataException.h>
#include <Poco/Data/LOB.h>
#include <Poco/Data/Session.h>
#include <Poco/Thread.h>

#include <gtest/gtest.h>

#include <set>

using namespace Poco::Data::Keywords;

namespace {

using Zida::ContentItem;
using Zida::ContentItemChange;

// The helpers query the table directly instead of going through ContentItem, so a mistake made
// alike in its writing and its reading code cannot cancel itself out.
class ItemRows : public ItemTest::Catalogue {
protected:
    Poco::Data::Session session() { return manager.getSession(); }

    // The column is joined into the statement because SQL cannot bind a column name. That also
    // lets callers pass an expression, such as hex(ResumeData).
    std::string columnText(const std::string& column, std::uint32_t id)
    {
        // Nullable keeps SQL NULL apart from an empty text: NULL comes back as the word "NULL", an
        // empty text as "".
        Poco::Nullable<std::string> value;
        Poco::Int64 rowId = id;
        session() << "SELECT " + column + " FROM Items WHERE id=?", into(value), useRef(rowId), now;
        return value.isNull() ? "NULL" : value.value();
    }

    // Returns the stored bytes unchanged, zeros included, so that a test can check the layout of
    // the list and not just its decoded ids.
    std::string rawCategories(std::uint32_t id)
    {
        Poco::Data::BLOB blob;
        Poco::Int64 rowId = id;
        session() << "SELECT Categories FROM Items WHERE id=?", into(blob), useRef(rowId), now;
        return std::string(blob.content().begin(), blob.content().end());
    }

    // A row written by other means than the item, as a damaged catalogue may hold.
    std::uint32_t insertRaw(const std::string& values)
    {
        // The values must be 23 SQL expressions in exactly this column order. The id is left out,
        // so the database assigns it.
        session() << "INSERT INTO Items (ContentId, ProjectId, ServerXML, ShopId, Protected, StorageStatus, Type, "
                     "MetaDataValid, Title, LocalFileName, Director, Year, ThumbURL, ThumbFileName, LegacyAudio, "
                     "ReleaseDate, OrderDate, LastAccessDate, Categories, Visibility, ExpirationDate, Summary, "
                     "QueuePriority) VALUES (" + values + ")", now;
        Poco::Int64 rowId = 0;
        // SQLite keeps last_insert_rowid() per connection. The result is right only if this
        // session uses the connection that ran the INSERT and no other insert came in between.
        session() << "SELECT last_insert_rowid()", into(rowId), now;
        return static_cast<std::uint32_t>(rowId);
    }
};

TEST_F(ItemRows, aNewItemGetsAnIdAndTheDatabasesRowIdAndRestoresEveryColumn)
{
    const std::string bytes = "data";
    auto item = localItem("Film.mp4", &bytes);
    // With the ContentId emptied, DBinsert has to generate one, which is checked below.
    item->ContentId.clear();
    // SQLite integers are signed 64-bit, so this value is negative in the column and must return
    // with the same bits.
    item->ProjectId = 0xF000000000000001ull; // above the signed range
    item->ServerXML = "<x/>";
    item->ShopId = -12;
    item->Protected = true;
    item->Type = ContentItem::EBook;
    item->MetaDataValid = true;
    item->Title = "Caf\xC3\xA9";
    item->Director = "Someone";
    item->Year = 1999;
    item->ThumbURL = "http://127.0.0.1/%s.png";
    item->ThumbFileName = "cover.jpg";
    // The extra 999999 microseconds are there to be lost: the column holds whole seconds, so the
    // reloaded date is 946684800 seconds exactly.
    item->ReleaseDate = Poco::Timestamp(946684800LL * 1000000 + 999999);
    item->OrderDate = Poco::Timestamp(1000LL * 1000000);
    item->LastAccessDate = Poco::Timestamp(2000LL * 1000000);
    item->ExpirationDate = Poco::Timestamp(3000LL * 1000000);
    item->Categories = {1, 2, 258};
    item->Visibility = ContentItem::Hidden;
    item->Summary = "About it";
    item->QueuePriority = ContentItem::Queued;
    item->DBinsert();

    EXPECT_NE(item->id, 0u);
    EXPECT_FALSE(item->ContentId.empty());
    // Each id takes four bytes, lowest first: 258 is 0x0102 and becomes 02 01 00 00. The length 12
    // is given because the literal contains zero bytes, at which a plain C string would end.
    EXPECT_EQ(rawCategories(item->id), std::string("\x01\0\0\0\x02\0\0\0\x02\x01\0\0", 12));
    // The first insert leaves LegacyAudio NULL, which loads as false further down.
    EXPECT_EQ(columnText("LegacyAudio", item->id), "NULL");

    auto stored = reload(item->id);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->id, item->id);
    EXPECT_EQ(stored->ContentId, item->ContentId);
    EXPECT_EQ(stored->ProjectId, item->ProjectId);
    EXPECT_EQ(stored->ServerXML, "<x/>");
    EXPECT_EQ(stored->ShopId, -12);
    EXPECT_TRUE(stored->Protected);
    EXPECT_EQ(stored->StorageStatus, ContentItem::StoredLocally);
    EXPECT_EQ(stored->Type, ContentItem::EBook);
    EXPECT_TRUE(stored->MetaDataValid);
    EXPECT_EQ(stored->Title.load(), "Caf\xC3\xA9");
    EXPECT_EQ(stored->uri.load().getScheme(), "file");
    EXPECT_EQ(stored->localFileName(), dir.file("Film.mp4"));
    EXPECT_EQ(stored->Director.load(), "Someone");
    EXPECT_EQ(stored->Year, 1999);
    EXPECT_EQ(stored->ThumbURL.load(), item->ThumbURL.load());
    EXPECT_EQ(stored->ThumbFileName.load(), "cover.jpg");
    EXPECT_FALSE(stored->LegacyAudio);
    EXPECT_EQ(stored->ReleaseDate.load(), Poco::Timestamp(946684800LL * 1000000)); // whole seconds
    EXPECT_EQ(stored->OrderDate.load(), item->OrderDate.load());
    EXPECT_EQ(stored->LastAccessDate.load(), item->LastAccessDate.load());
    EXPECT_EQ(stored->ExpirationDate, item->ExpirationDate);
    EXPECT_EQ(stored->Categories.load(), item->Categories.load());
    EXPECT_EQ(stored->Visibility, ContentItem::Hidden);
    EXPECT_EQ(stored->Summary.load(), "About it");
    EXPECT_EQ(stored->QueuePriority, ContentItem::Queued);
    EXPECT_EQ(stored->fileKind, 255);
    // Neither the insert nor the reload may publish a change.
    EXPECT_TRUE(changes.empty());
}

// The second DBinsert must update the row in place. Deleting and inserting it again would lose the
// columns that DBinsert does not write.
TEST_F(ItemRows, writingAStoredItemAgainKeepsContentIdLegacyAudioAndResumeColumns)
{
    auto item = localItem("Film.mp4");
    item->DBinsert();
    const std::uint32_t id = item->id;
    const std::string contentId = item->ContentId;
    item->LegacyAudio = true;
    item->DBupdateMetaData();
    Poco::Int64 rowId = id;
    // The resume columns are filled by SQL because the item's own writes are expected to leave
    // them alone.
    session() << "UPDATE Items SET ResumePosition=42, ResumeChapter=3, ResumeData=x'0102' WHERE id=?", useRef(rowId), now;

    // These two members differ from the row on purpose. DBinsert on a stored item skips both
    // columns, so the old ContentId and the "1" from DBupdateMetaData remain, while Title and
    // Categories are written.
    item->ContentId = "changed";
    item->LegacyAudio = false;
    item->Title = "New title";
    item->Categories = std::vector<std::uint32_t>();
    item->DBinsert();

    EXPECT_EQ(item->id, id);
    EXPECT_EQ(columnText("ContentId", id), contentId);
    EXPECT_EQ(columnText("LegacyAudio", id), "1");
    EXPECT_EQ(columnText("ResumePosition", id), "42");
    EXPECT_EQ(columnText("ResumeChapter", id), "3");
    EXPECT_EQ(columnText("hex(ResumeData)", id), "0102");
    EXPECT_EQ(columnText("Title", id), "New title");
    EXPECT_EQ(rawCategories(id), "");
    EXPECT_TRUE(reload(id)->Categories.load().empty());
}

TEST_F(ItemRows, concurrentInsertsEachGetTheirOwnRow)
{
    // Every insert must hand its item the id of the row it wrote, even while
    // other threads insert on the same connection.
    struct Inserts : Poco::Runnable {
        // Each thread has its own item and result lists, so only the catalogue behind the items is
        // shared.
        std::unique_ptr<ContentItem> item;
        std::vector<std::pair<std::uint32_t, std::string>> written;
        std::string error;
        void run() override
        {
            try {
                for (int round = 0; round < 10; ++round) {
                    // Resetting the id makes the next DBinsert create a row instead of updating
                    // the last one. ContentId is unique in Items, so every round needs a new one
                    // too.
                    item->id = 0;
                    item->generateContentId(true);
                    item->DBinsert();
                    written.emplace_back(item->id, item->ContentId);
                }
            } catch (const Poco::Exception& e) {
                // The error is kept as text because an exception cannot leave the thread and reach
                // the test. The main thread checks it after the join.
                error = e.displayText();
            }
        }
    };
    // Both vectors get their full size first: a running thread refers to its element, which
    // therefore must not move.
    std::vector<Inserts> inserts(8);
    std::vector<Poco::Thread> threads(inserts.size());
    for (std::size_t i = 0; i < inserts.size(); ++i) {
        inserts[i].item = localItem("Film" + std::to_string(i) + ".mp4");
        threads[i].start(inserts[i]);
    }
    for (auto& thread : threads)
        thread.join();

    // If two items received the same id, the set would hold fewer than 80 entries, and one of them
    // would find the other's ContentId in the row. 8 threads with 10 rounds each give 80 rows.
    std::set<std::uint32_t> ids;
    for (const auto& insert : inserts) {
        EXPECT_EQ(insert.error, "");
        for (const auto& row : insert.written) {
            EXPECT_EQ(columnText("ContentId", row.first), row.second);
            ids.insert(row.first);
        }
    }
    EXPECT_EQ(ids.size(), 80u);
    EXPECT_EQ(countRows("Items"), 80);
}

// One damaged row: the name labels it in failures, and the values are the SQL list handed to
// insertRaw.
struct DamagedRowCase {
    const char* name;
    const char* values;
};

// GoogleTest finds this overload through the argument's namespace and prints the name instead of
// the bytes of the struct.
void PrintTo(const DamagedRowCase& c, std::ostream* os)
{
    *os << c.name;
}

class DamagedRow : public ItemRows, public ::testing::WithParamInterface<DamagedRowCase> {};

// The same expectations hold for all cases, so they cover only members that every case leaves
// NULL, empty, zero or unusable. Title, for example, is valid in some of the rows and is not
// checked.
TEST_P(DamagedRow, loadsWithTheDefaultsOfTheAffectedMembers)
{
    const std::uint32_t id = insertRaw(GetParam().values);
    std::unique_ptr<ContentItem> item;
    ASSERT_NO_THROW(item = reload(id));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->id, id);
    EXPECT_EQ(item->Type, ContentItem::UndeterminedType);
    EXPECT_EQ(item->StorageStatus, ContentItem::StoredLocally);
    EXPECT_EQ(item->Visibility, ContentItem::Shown);
    EXPECT_EQ(item->QueuePriority, ContentItem::NotQueued);
    EXPECT_EQ(item->ExpirationDate, Poco::Timestamp(0));
    EXPECT_EQ(item->Year, 0);
    EXPECT_FALSE(item->Protected);
    EXPECT_FALSE(item->LegacyAudio);
    EXPECT_EQ(item->Summary.load(), "");
    EXPECT_TRUE(item->uri.load().empty());
}

// The cases cover NULL in every column, text where numbers belong, numbers outside the known
// states, and negative or extreme values. A release date of 9223372036854775807 seconds cannot be
// expressed in microseconds in 64 bits, yet the row must still load. QueuePriority values 3, 9 and
// -10 all end as NotQueued.
INSTANTIATE_TEST_SUITE_P(Rows, DamagedRow, ::testing::Values(
    DamagedRowCase{"allNull", "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL"},
    DamagedRowCase{"unknownTypesAndTexts", "'a', 'x', 'x', 'x', 'maybe', 77, 99, 'x', 'T', '', 'D', 'nineteen', '', '', 'x', 'x', 'x', 'x', x'', NULL, 'x', NULL, 3"},
    DamagedRowCase{"statesOutOfRange", "'e', NULL, NULL, NULL, NULL, 9, 99, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 9, NULL, NULL, 9"},
    DamagedRowCase{"negativeAndHugeValues", "'b', -1, NULL, NULL, 0, -5, -1, 0, 'T', NULL, NULL, NULL, NULL, NULL, 0, 9223372036854775807, -9223372036854775807, 0, NULL, NULL, NULL, NULL, -10"}));

// The blob has nine bytes: 01000000 gives 1, 02000000 gives 2, and the single FF left over is too
// short for an id and is dropped.
TEST_F(ItemRows, aTruncatedCategoryListKeepsTheWholeIds)
{
    const std::uint32_t id = insertRaw("'c', 1, '', 0, 0, 2, 0, 0, 'T', '', '', 0, '', '', NULL, 0, 0, 0, "
                                       "x'0100000002000000FF', 0, 0, '', 0");
    EXPECT_EQ(reload(id)->Categories.load(), (std::vector<std::uint32_t>{1, 2}));
}

// The last five columns, Categories to QueuePriority, are NULL while the others hold ordinary
// values. A Type of 0 is a real type here, VideoArchive, whereas a NULL Type loads as
// UndeterminedType.
TEST_F(ItemRows, schemaZeroRowsGiveShownItemsWithoutExpiration)
{
    const std::uint32_t id = insertRaw("'d', 1, '', 0, 0, 2, 0, 0, 'T', '', '', 0, '', '', NULL, 0, 0, 0, "
                                       "NULL, NULL, NULL, NULL, NULL");
    auto item = reload(id);
    EXPECT_EQ(item->Visibility, ContentItem::Shown);
    EXPECT_EQ(item->ExpirationDate, Poco::Timestamp(0));
    EXPECT_EQ(item->Type, ContentItem::VideoArchive);
    EXPECT_EQ(item->StorageStatus, ContentItem::CloudOnly);
    EXPECT_EQ(item->ProjectId, 1u);
}

TEST_F(ItemRows, settingTheCloudStatusWritesAnEmptyFileNameAndStoredLocallyEndsTheQueue)
{
    const std::string bytes = "data";
    auto item = localItem("Film.mp4", &bytes);
    item->ProjectId = 9;
    item->DBinsert();
    // Going to CloudOnly empties the file name in the row as well, and does so without publishing
    // a change.
    item->setStorageStatus(ContentItem::CloudOnly);
    EXPECT_EQ(columnText("LocalFileName", item->id), "");
    EXPECT_EQ(columnText("StorageStatus", item->id), "2");
    EXPECT_TRUE(changes.empty());

    item->setQueuePriority(ContentItem::Queued);
    EXPECT_EQ(columnText("QueuePriority", item->id), "10");
    // Forgets what queueing may have published, so that the last check sees only the two calls
    // below.
    changes.clear();
    // The file name is set before the status. Together the two calls publish exactly one Changed,
    // and StoredLocally also takes the item off the queue, from 10 back to 0.
    item->setLocalFileName(dir.file("Film.mp4"));
    item->setStorageStatus(ContentItem::StoredLocally);
    EXPECT_EQ(item->QueuePriority, ContentItem::NotQueued);
    EXPECT_EQ(columnText("QueuePriority", item->id), "0");
    EXPECT_EQ(columnText("LocalFileName", item->id), dir.file("Film.mp4"));
    EXPECT_EQ(changeTypes(), std::vector<ContentItemChange::ChangeType>{ContentItemChange::Changed});
}

TEST_F(ItemRows, anUnchangedQueuePriorityRunsNoStatementAndPublishesNothing)
{
    auto item = localItem("Film.mp4");
    item->DBinsert();
    Poco::Int64 rowId = item->id;
    // The row now says 10 while the item still holds NotQueued. Setting NotQueued again must
    // compare with the member and stop there: any write would turn the 10 into 0.
    session() << "UPDATE Items SET QueuePriority=10 WHERE id=?", useRef(rowId), now;
    item->setQueuePriority(ContentItem::NotQueued);
    EXPECT_EQ(columnText("QueuePriority", item->id), "10");
    EXPECT_TRUE(changes.empty());
}

// An http item keeps its address as its URI and only the column changes, while a cloud item takes
// on a file URI.
TEST_F(ItemRows, aLocalFileNameForAnHttpItemIsWrittenButLeavesTheUri)
{
    ContentItem item(&manager, Zida::URI("http://127.0.0.1:8080/film.mp4"), ContentItem::PlainMediaFile, false);
    item.DBinsert();
    item.setLocalFileName("/somewhere/film.mp4");
    EXPECT_EQ(item.uri.load().toString(), "http://127.0.0.1:8080/film.mp4");
    EXPECT_EQ(columnText("LocalFileName", item.id), "/somewhere/film.mp4");
    EXPECT_EQ(columnText("Type", item.id), "1");

    auto cloud = cloudItem(3);
    // In a URI a bare '%' starts an escape and '?' starts the query, so this name survives the
    // round trip only if both are encoded and decoded again.
    cloud->setLocalFileName("/data/50% off?.mp4");
    EXPECT_EQ(cloud->uri.load().getScheme(), "file");
    EXPECT_EQ(cloud->localFileName(), "/data/50% off?.mp4");
}

TEST_F(ItemRows, metadataIsMarkedValidOnlyForAStoredItem)
{
    auto item = localItem("Film.mp4");
    // Without a row there is nothing to update, and the valid flag must stay false.
    item->DBupdateMetaData();
    EXPECT_FALSE(item->MetaDataValid);

    item->DBinsert();
    // These members change after the insert, so the values found by reload can only come from
    // DBupdateMetaData, which also sets MetaDataValid itself.
    item->Title = "Scanned";
    item->Type = ContentItem::VRVideo;
    item->Year = 2020;
    item->Director = "D";
    item->LegacyAudio = true;
    item->ThumbFileName = "c.png";
    item->DBupdateMetaData();
    EXPECT_TRUE(item->MetaDataValid);
    auto stored = reload(item->id);
    EXPECT_EQ(stored->Title.load(), "Scanned");
    EXPECT_EQ(stored->Type, ContentItem::VRVideo);
    EXPECT_EQ(stored->Year, 2020);
    EXPECT_EQ(stored->Director.load(), "D");
    EXPECT_TRUE(stored->LegacyAudio);
    EXPECT_EQ(stored->ThumbFileName.load(), "c.png");
    EXPECT_TRUE(stored->MetaDataValid);
}

TEST_F(ItemRows, visibilityAndAccessGoToTheRowAndToTheUserData)
{
    auto item = cloudItem(4);
    item->setVisibility(ContentItem::Hidden);
    EXPECT_EQ(changeTypes(), std::vector<ContentItemChange::ChangeType>{ContentItemChange::Changed});
    EXPECT_EQ(columnText("Visibility", item->id), "1");
    EXPECT_EQ(manager.userData()->read(item->ContentId + "/Visibility"), "1");
    // Setting the same visibility again publishes nothing, so the count stays at 1.
    item->setVisibility(ContentItem::Hidden);
    EXPECT_EQ(changes.size(), 1u);

    // A default Timestamp is the current time in microseconds. The member therefore has to keep
    // the fraction, although the column holds whole seconds.
    const Poco::Timestamp before;
    item->markAccess();
    EXPECT_GE(item->LastAccessDate.load(), before);
    EXPECT_EQ(columnText("LastAccessDate", item->id), std::to_string(item->LastAccessDate.load().epochTime()));
    const std::string stamp = item->readUserData("LastAccess");
    // Twenty characters ending in Z fit a UTC time in whole seconds, such as 2020-01-02T03:04:05Z.
    EXPECT_EQ(stamp.size(), 20u) << stamp;
    EXPECT_EQ(stamp.back(), 'Z');
}

// Without a row the setters change only the members: they create no row and store no user data.
// The first DBinsert then carries the values into the table.
TEST_F(ItemRows, anItemWithoutRowKeepsItsValuesForTheFirstWriteAndHasNoUserData)
{
    auto item = localItem("Film.mp4");
    item->setVisibility(ContentItem::Hidden);
    item->markAccess();
    EXPECT_EQ(item->readUserData("Visibility"), "");
    EXPECT_EQ(countRows("Items"), 0);

    item->DBinsert();
    EXPECT_EQ(columnText("Visibility", item->id), "1");
}

} // namespace

// A failed insert must leave the id at 0, or the retry would try to update a row that does not
// exist. The retry also shows that the failed statement does not block the next one.
TEST_F(ItemRows, aRefusedRowFailsWithTheDatabaseErrorAndLeavesTheStatementUsable)
{
    auto first = cloudItem(1);
    auto twin = localItem("twin.mp4");
    twin->ContentId = first->ContentId; // ContentId is unique in Items

    EXPECT_THROW(twin->DBinsert(), Poco::Data::DataException);
    EXPECT_EQ(twin->id, 0u);

    twin->ContentId = "another";
    twin->DBinsert();
    EXPECT_NE(twin->id, 0u);
    EXPECT_EQ(reload(twin->id)->ContentId, "another");
}
