/*
 * Puts a catalogue database through its life: creation, migration from older layouts, loading of
 * the stored items, sync times and transactions. A test gets a manager on a temporary folder, lets
 * initDataBase() create or upgrade the file, and then looks at the result through a session of its
 * own, so that the rows count and not just the manager's answers. The migration tests take a
 * catalogue created in the same run as their measure. Two tests near the end run several threads
 * against one manager to show that their writes do not mix.
 */
#include "ManagerTestSupport.h"

#include "item/ContentItem.h"
#include "manager/DBTransaction.h"
#include "manager/Preferences.h"

#include "support/Polling.h"
#include "support/ThreadWait.h"

#include <Poco/Data/Statement.h>
#include <Poco/File.h>
#include <Poco/Nullable.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace Poco::Data::Keywords;
using Zida::ContentManager;
using VornTest::ManagerFixture;

namespace {

// The order matters: freshLayout() returns one layout per entry, and the migration test pairs
// TABLES[i] with the layout at index i.
const char* const TABLES[] = {"Accounts", "Items", "ItemChapters", "ShopCategories", "Shops",
                              "Sync", "Subscriptions", "UserData", "Annotations2"};

// A row of version 0 and time 0 is a valid state, so exists is needed to tell it from no row at
// all.
struct SyncRow {
    bool exists = false;
    int version = 0;
    Poco::Int64 lastSync = 0;
};

SyncRow syncRow(Poco::Data::Session& session, const std::string& key)
{
    SyncRow row;
    std::vector<int> versions;
    std::vector<Poco::Int64> times;
    // Reading into vectors turns an unknown key into an empty result instead of an error. A found
    // row fills both vectors alike, so index 0 is valid in each.
    session << "SELECT version, lastSync FROM Sync WHERE type=?", useRef(key), into(versions), into(times), now;
    if (!versions.empty()) {
        row.exists = true;
        row.version = versions[0];
        row.lastSync = times[0];
    }
    return row;
}

mode_t permissions(const std::string& path)
{
    // The braces zero the struct: when stat() fails, the function returns 0, which also fails the
    // caller's comparison instead of giving it a random value.
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    // Drops the file type bits. A regular file of mode 0100600 gives 0600, and a folder of mode
    // 040700 gives 0700.
    return info.st_mode & 0777;
}

// The column layout of every table of a freshly created catalogue.
std::vector<std::vector<std::string>> freshLayout()
{
    // A second fixture, so the catalogue under test is not touched. It is declared before the
    // session, which therefore closes first.
    ManagerFixture fresh;
    fresh.manager->initDataBase();
    Poco::Data::Session session(fresh.manager->getSession());
    std::vector<std::vector<std::string>> layout;
    for (const char* table : TABLES)
        layout.push_back(VornTest::columnsOf(session, table));
    return layout;
}

} // namespace

// The column counts and the version are written out because a fresh catalogue has nothing to be
// compared with. The migration tests build on this layout, so a change of schema has to be
// followed here first.
TEST(CatalogueDatabase, newCatalogueGetsTheCurrentSchemaInPrivateFolders)
{
    ManagerFixture fixture;
    fixture.manager->setStatus(ContentManager::Initialising);
    fixture.manager->initDataBase();

    Poco::Data::Session session(fixture.manager->getSession());
    for (const char* table : TABLES)
        EXPECT_FALSE(VornTest::columnsOf(session, table).empty()) << table;
    EXPECT_EQ(VornTest::columnsOf(session, "Items").size(), 28u);
    EXPECT_EQ(VornTest::columnsOf(session, "Accounts").size(), 8u);
    EXPECT_EQ(VornTest::userVersion(session), 6);
    // A new catalogue already holds this row. Its time 0 is 1970-01-01, from which a load asks for
    // all records.
    const SyncRow zimbrel = syncRow(session, "zimbrel");
    EXPECT_TRUE(zimbrel.exists);
    EXPECT_EQ(zimbrel.version, 0);
    EXPECT_EQ(zimbrel.lastSync, 0);

    // Group and others get no bit at all. The folder needs the owner's execute bit, without which
    // the file in it could not be opened.
    EXPECT_EQ(permissions(fixture.statusPath()), 0700u);
    EXPECT_EQ(permissions(fixture.catalogue()), 0600u);
}

// None of a, a/b and a/b/Status exists at the start. The outermost and the innermost folder are
// checked, because creating a chain of folders and then restricting just the last one would leave
// the outer ones open.
TEST(CatalogueDatabase, missingParentFoldersAreCreatedPrivateToo)
{
    VornTest::TempDir dir;
    ContentManager manager;
    manager.setStatusPath(dir.file("a/b/Status"));
    manager.initDataBase();
    EXPECT_EQ(permissions(dir.file("a")), 0700u);
    EXPECT_EQ(permissions(dir.file("a/b/Status")), 0700u);
}

// A script that builds an old catalogue, and the user version the script has to leave in it.
struct MigrationCase {
    const char* fixture;
    int version;
};

// GoogleTest finds this through the argument's type, so it has to stand in the same namespace.
// Without it a failing case would be shown as bytes.
void PrintTo(const MigrationCase& c, std::ostream* os) { *os << c.fixture; }

class CatalogueMigration : public ::testing::TestWithParam<MigrationCase> {};

TEST_P(CatalogueMigration, reachesTheCurrentLayoutAndKeepsTheRows)
{
    ManagerFixture fixture;
    VornTest::runSqlFixture(fixture.catalogue(), GetParam().fixture);
    {
        // The version is checked before the upgrade, since a script that already built the current
        // layout would let the test pass without a migration. The scope closes this session before
        // initDataBase() runs.
        Poco::Data::Session before(fixture.manager->getSession());
        ASSERT_EQ(VornTest::userVersion(before), GetParam().version);
    }

    fixture.manager->setStatus(ContentManager::Initialising);
    fixture.manager->initDataBase();

    Poco::Data::Session session(fixture.manager->getSession());
    EXPECT_EQ(VornTest::userVersion(session), 6);
    // Vectors compare in order, so a migration that adds the right column at another position than
    // a fresh catalogue has it fails too.
    const auto expected = freshLayout();
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(VornTest::columnsOf(session, TABLES[i]), expected[i]) << TABLES[i];
    // columnsOf() gives nothing for a table that does not exist, so this says that the rebuild of
    // Sync has left no working table behind.
    EXPECT_TRUE(VornTest::columnsOf(session, "Sync_New").empty());

    // The same film is expected from each starting version; its text, number and type show that
    // values kept their columns during the upgrade.
    Zida::ContentItem* item = fixture.manager->findItemByID("1001");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Title.load(), "Old Film");
    EXPECT_EQ(item->ProjectId, 1001u);
    EXPECT_EQ(item->Type, Zida::ContentItem::DVDVideo);

    // The next catalogue load must fetch everything.
    const SyncRow zimbrel = syncRow(session, "zimbrel");
    EXPECT_EQ(zimbrel.version, 0);
    EXPECT_EQ(zimbrel.lastSync, 0);
}

// Two cases start from version 2: the number alone does not tell an untouched catalogue from one
// in which a later step has already left traces, and both have to arrive at the same layout.
INSTANTIATE_TEST_SUITE_P(Versions, CatalogueMigration, ::testing::Values(
    MigrationCase{"manager/catalogue-v0.sql", 0},
    MigrationCase{"manager/catalogue-v2.sql", 2},
    MigrationCase{"manager/catalogue-v2-half-migrated.sql", 2},
    MigrationCase{"manager/catalogue-v5.sql", 5}));

// The upgrade sets the catalogue's own time back to 0, but other keys have to come through with
// version and time unchanged. The count of 2 would reveal a key that was lost or copied twice.
TEST(CatalogueDatabase, syncRebuildKeepsEveryKey)
{
    ManagerFixture fixture;
    VornTest::runSqlFixture(fixture.catalogue(), "manager/catalogue-v2-half-migrated.sql");
    fixture.manager->initDataBase();
    Poco::Data::Session session(fixture.manager->getSession());
    const SyncRow blog = syncRow(session, "BlogPost");
    EXPECT_TRUE(blog.exists);
    EXPECT_EQ(blog.version, 1);
    EXPECT_EQ(blog.lastSync, 1600000000);
    EXPECT_EQ(VornTest::rowCount(session, "Sync"), 2);
}

TEST(CatalogueDatabase, currentCatalogueKeepsItsCatalogueSyncTime)
{
    ManagerFixture fixture;
    fixture.manager->initDataBase();
    // Stored before the second manager opens the same file. If opening a current catalogue reset
    // the time as a migration does, the values 4 and 1700000000 would come back as 0.
    fixture.manager->updateSyncTime("zimbrel", 4, Poco::Timestamp::fromEpochTime(1700000000));
    ContentManager second;
    second.setStatusPath(fixture.statusPath());
    second.initDataBase();

    Poco::Data::Session session(second.getSession());
    const SyncRow zimbrel = syncRow(session, "zimbrel");
    EXPECT_EQ(zimbrel.version, 4);
    EXPECT_EQ(zimbrel.lastSync, 1700000000);
}

// A migration has to be all or nothing. If it stopped halfway with some steps stored, the next
// start would meet a layout that fits no version.
TEST(CatalogueDatabase, failingMigrationLeavesTheFileAsItWas)
{
    ManagerFixture fixture;
    VornTest::runSqlFixture(fixture.catalogue(), "manager/catalogue-v2.sql");
    {
        // A Sync_New whose layout cannot take the copy makes the rebuild fail.
        Poco::Data::Session session(fixture.manager->getSession());
        // The column extra has no default, so a row copied without a value for it is refused.
        session << "CREATE TABLE Sync_New (type TEXT UNIQUE NULL, version INTEGER, lastSync INTEGER NULL, extra NOT NULL)", now;
    }
    EXPECT_THROW(fixture.manager->initDataBase(), Poco::Exception);

    Poco::Data::Session session(fixture.manager->getSession());
    // The version still being 2 lets a later start try again, and a Summary column in Items would
    // show that a part of the failed upgrade was stored.
    EXPECT_EQ(VornTest::userVersion(session), 2);
    const auto items = VornTest::columnsOf(session, "Items");
    EXPECT_EQ(std::count(items.begin(), items.end(), "Summary"), 0);
}

// The indices looked up below lie on either side of 250 and 500 and at both ends, where a loader
// that reads in pages of 250 would drop or repeat an item.
TEST(CatalogueDatabase, loadsAllItemsInPagesAndCollectsTheirCategories)
{
    ManagerFixture fixture;
    fixture.manager->initDataBase();
    {
        Poco::Data::Session session(fixture.manager->getSession());
        // One transaction around the 600 inserts; otherwise SQLite would commit each of them to
        // disk by itself.
        session << "BEGIN", now;
        for (int i = 0; i < 600; ++i) {
            const std::string id = "item-" + std::to_string(i);
            // Category ids i % 3 + 1, little-endian 32-bit.
            const std::string blob = std::string(1, char(i % 3 + 1)) + std::string(3, '\0');
            // For i = 4 the category is 4 % 3 + 1 = 2, stored as the bytes 02 00 00 00.
            Poco::Data::BLOB categories(reinterpret_cast<const unsigned char*>(blob.data()), blob.size());
            // The id serves as ContentId and as Title. bind() copies the temporary i + 1, while
            // useRef() refers to variables that have to live until the statement has run.
            session << "INSERT INTO Items (ContentId, ProjectId, ServerXML, ShopId, Protected, StorageStatus, Type, "
                       "MetaDataValid, Title, LocalFileName, Director, Year, ThumbURL, ThumbFileName, ReleaseDate, "
                       "OrderDate, LastAccessDate, Categories) VALUES (?, ?, '', 0, 0, 2, 0, 0, ?, '', '', 0, '', '', 0, 0, 0, ?)",
                useRef(id), bind(i + 1), useRef(id), useRef(categories), now;
        }
        session << "COMMIT", now;
    }

    // The fixture's manager opened the catalogue while Items was empty, so a second one is needed
    // to load the rows.
    ContentManager manager;
    manager.setStatusPath(fixture.statusPath());
    manager.setStatus(ContentManager::Initialising);
    manager.initDataBase();

    for (int i : {0, 249, 250, 499, 500, 599}) {
        Zida::ContentItem* item = manager.findItemByID("item-" + std::to_string(i));
        ASSERT_NE(item, nullptr) << i;
        EXPECT_EQ(item->ProjectId, std::uint64_t(i + 1));
    }
    EXPECT_EQ(manager.findItemByProjectId(600)->ContentId, "item-599");
    EXPECT_EQ(manager.categoryIdsInUse(), (std::set<std::uint32_t>{1, 2, 3}));
}

// Both variables start with values that show what the call did: 7 has to stay, and the current
// time has to be overwritten with 0.
TEST(CatalogueDatabase, syncTimeOfAMissingKeyIsTheEpochAndKeepsTheVersion)
{
    ManagerFixture fixture;
    fixture.manager->initDataBase();
    int version = 7;
    Poco::Timestamp time;
    fixture.manager->getSyncTime("nothing", version, time);
    EXPECT_EQ(version, 7);
    EXPECT_EQ(time.epochMicroseconds(), 0);
}

TEST(CatalogueDatabase, syncTimeIsStoredInWholeSecondsAndReadWithTheServiceOffset)
{
    ManagerFixture fixture;
    fixture.manager->initDataBase();
    // 1999999 microseconds are 1.999999 seconds. The fraction is cut off, not rounded, so 1 is
    // stored and not 2.
    fixture.manager->updateSyncTime("a", 2, Poco::Timestamp(1999999));
    Poco::Data::Session session(fixture.manager->getSession());
    EXPECT_EQ(syncRow(session, "a").lastSync, 1);

    fixture.manager->updateSyncTime("b", 3, Poco::Timestamp::fromEpochTime(1600000000));
    // The offset counts microseconds and is applied on reading: it is set after the time was
    // stored, and 1600000000 - 5 gives 1599999995 seconds.
    fixture.manager->setServerTimeOffset(-5000000);
    int version = 0;
    Poco::Timestamp time;
    fixture.manager->getSyncTime("b", version, time);
    EXPECT_EQ(version, 3);
    EXPECT_EQ(time.epochMicroseconds(), 1599999995LL * 1000000);
}

struct FutureCase {
    // Becomes part of the test's name, so letters and digits only.
    const char* name;
    Poco::Int64 seconds;
};

void PrintTo(const FutureCase& c, std::ostream* os) { *os << c.name; }

class FutureSyncTime : public ::testing::TestWithParam<FutureCase> {};

// A stored time in the future would make later loads ask for records newer than that and get none,
// so reading limits it to the present. The limited value has to lie between a time taken before
// the call and one taken after it.
TEST_P(FutureSyncTime, isNeverLaterThanNow)
{
    ManagerFixture fixture;
    fixture.manager->initDataBase();
    {
        Poco::Data::Session session(fixture.manager->getSession());
        const Poco::Int64 seconds = GetParam().seconds;
        session << "INSERT INTO Sync (type, version, lastSync) VALUES ('f', 1, ?)", bind(seconds), now;
    }
    int version = 0;
    Poco::Timestamp time;
    const Poco::Timestamp before;
    fixture.manager->getSyncTime("f", version, time);
    EXPECT_LE(time, Poco::Timestamp());
    EXPECT_GE(time, before);
}

// 4102444800 is the start of the year 2100. The second value still fits 64 bits as seconds but no
// longer once multiplied by 1000000 to microseconds, so a limit applied after the multiplication
// would come too late.
INSTANTIATE_TEST_SUITE_P(Times, FutureSyncTime, ::testing::Values(
    FutureCase{"nextCentury", 4102444800LL},
    FutureCase{"beyondAnyClock", 9000000000000000000LL}),
    [](const ::testing::TestParamInfo<FutureCase>& info) { return std::string(info.param.name); });

// Three endings of a transaction: leaving the scope without a word, commit() and revert(). The
// session was taken before any of them, yet they cover what it writes, so both work on the same
// connection.
TEST(DBTransaction, rollsBackWithoutCommitAndKeepsACommittedOne)
{
    ManagerFixture fixture;
    fixture.manager->initDataBase();
    Poco::Data::Session session(fixture.manager->getSession());
    {
        Zida::DBTransaction transaction(*fixture.manager);
        session << "INSERT INTO UserData (name, modified, content) VALUES ('dropped', 0, '')", now;
    }
    {
        Zida::DBTransaction transaction(*fixture.manager);
        session << "INSERT INTO UserData (name, modified, content) VALUES ('kept', 0, '')", now;
        transaction.commit();
    }
    {
        Zida::DBTransaction transaction(*fixture.manager);
        session << "INSERT INTO UserData (name, modified, content) VALUES ('reverted', 0, '')", now;
        transaction.revert();
    }
    std::vector<std::string> names;
    session << "SELECT name FROM UserData ORDER BY name", into(names), now;
    EXPECT_EQ(names, std::vector<std::string>{"kept"});
}

// On a shared connection a rollback takes back whatever was written since the transaction began,
// whoever wrote it. Another thread therefore has to wait until the transaction is over.
TEST(DBTransaction, aRollbackNeverUndoesAnotherThreadsWrite)
{
    ManagerFixture fixture;
    fixture.manager->initDataBase();
    Zida::Preferences* preferences = fixture.manager->preferences();
    Poco::Data::Session session(fixture.manager->getSession());
    std::atomic<pid_t> writerThread{0};
    std::atomic<bool> written{false};

    // Declared outside the block because it can be joined only after the transaction has ended;
    // joining inside would wait for a thread that waits for this one.
    std::thread writer;
    {
        Zida::DBTransaction transaction(*fixture.manager);
        session << "INSERT INTO UserData (name, modified, content) VALUES ('mine', 0, '')", now;
        writer = std::thread([&] {
            writerThread = VornTest::currentThread();
            preferences->write("theirs", "kept");
            written = true;
        });
        // The writer waits for the transaction's lock, or, were it let in,
        // has written inside the open transaction.
        EXPECT_TRUE(VornTest::waitUntil([&] {
            // Thread id 0 means that the writer has not started yet, and its state must not be
            // asked for until it has.
            return written || (writerThread != 0 && VornTest::threadWait(writerThread) == VornTest::ThreadWait::Lock);
        }));
        transaction.revert();
    }
    writer.join();

    // The other thread's value survives, while the row named mine is gone with the rollback.
    EXPECT_EQ(preferences->read("theirs"), "kept");
    EXPECT_EQ(VornTest::rowCount(session, "UserData"), 0);
}

// If another insert came between an item's insert and the reading of its new row id, the item
// would take the other's id, and the row with that id would hold a different ContentId.
TEST(ContentItemRows, concurrentInsertsEachKeepTheirOwnRowId)
{
    ManagerFixture fixture;
    fixture.manager->initDataBase();
    const int perThread = 200;
    std::vector<std::unique_ptr<Zida::ContentItem>> items;
    for (int i = 0; i < 2 * perThread; ++i) {
        items.push_back(std::make_unique<Zida::ContentItem>(fixture.manager.get()));
        items.back()->ContentId = "c" + std::to_string(i);
    }
    // The threads take items 0 to 199 and 200 to 399. The vector is complete before they start and
    // does not change, so it needs no lock.
    auto insert = [&](int first) {
        for (int i = first; i < first + perThread; ++i)
            items[i]->DBinsert();
    };
    std::thread a(insert, 0);
    std::thread b(insert, perThread);
    a.join();
    b.join();

    Poco::Data::Session session(fixture.manager->getSession());
    for (const auto& item : items) {
        std::string contentId;
        session << "SELECT ContentId FROM Items WHERE id=?", bind(item->id), into(contentId), now;
        ASSERT_EQ(contentId, item->ContentId) << "row " << item->id;
    }
}
