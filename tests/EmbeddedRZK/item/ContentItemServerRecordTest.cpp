/*
 * Checks what a ContentItem makes of a JSON record from the content service. The record helper
 * builds a complete record, a test changes single members of it, and the record then goes to the
 * ContentItem constructor, which writes a new row, or to updateWithServerData, which rewrites an
 * existing one. Results are read from the members, from a reloaded item and from the ItemChapters
 * table. Parameterised suites cover the parsing of years, the choice of director and records that
 * must be refused. One test lets a second thread read an item while records keep changing it.
 */
#include "CatalogueFixture.h"

#include "manager/Preferences.h"

#include <Poco/Data/Session.h>
#include <Poco/Data/Statement.h>
#include <Poco/File.h>
#include <Poco/JSON/Parser.h>
#include <Poco/Path.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/ParamNames.h"
#include "support/Polling.h"

#include <gtest/gtest.h>

using namespace Poco::Data::Keywords;

namespace {

using Zida::ContentItem;

// A complete content record; tests replace single members.
Poco::JSON::Object::Ptr record(const std::string& tagging = R"({"Year": "1999",
        "Entries": [{"Type": "Author", "Name": "An Author"}, {"Type": "Directors", "Name": "A Director"}],
        "ChapterDetails": [{"Name": "Opening", "Runtime": 60000}, {"Name": "Finale", "Runtime": 120000}]})")
{
    // The tagging is pasted in as raw JSON, so it must be one complete value; "null" is allowed.
    // Each call parses the text anew, so a test can alter its record without touching another.
    // OrderDate is ISO text with an offset, whereas ReleaseDate is a number of microseconds.
    const std::string text = R"({"LongProjectID": 9000000001, "ContentType": "vornDVD", "ProjectID": 17,
        "ShopID": 3, "DRM": true, "Title": "A Film", "OrderDate": "2020-01-02T03:04:05+01:00",
        "ReleaseDate": 1500000000000000, "ContentModifiedDate": "2021-04-14T10:00:00Z",
        "PictureURL": "http://127.0.0.1/p.jpg", "Description": "About it", "AutoUpdate": 0,
        "Categories": [{"Category": 10}, {"Category": 258}], "Tagging": )"
        + tagging + "}";
    return Poco::JSON::Parser().parse(text).extract<Poco::JSON::Object::Ptr>();
}

class ServerRecord : public ItemTest::Catalogue {
protected:
    // Returns the chapters in the order of their ids, so that a comparison also proves the order
    // in which they were stored.
    std::vector<std::pair<std::string, Poco::Int64>> chapterRows(std::uint32_t id)
    {
        // The two columns fill parallel vectors, and the entries with the same index belong to one
        // row.
        std::vector<std::string> titles;
        std::vector<Poco::Int64> runtimes;
        Poco::Int64 rowId = id;
        Poco::Data::Session session(manager.getSession());
        session << "SELECT title, runtime FROM ItemChapters WHERE item=? ORDER BY id", into(titles), into(runtimes),
            useRef(rowId), now;
        std::vector<std::pair<std::string, Poco::Int64>> rows;
        for (std::size_t i = 0; i < titles.size(); ++i)
            rows.emplace_back(titles[i], runtimes[i]);
        return rows;
    }
};

TEST_F(ServerRecord, aNewItemTakesEveryKeyAndWritesItsRows)
{
    // The constructor stores the item itself: no DBinsert follows, yet the id is set and the row
    // can be reloaded.
    ContentItem item(&manager, ContentItem::DVDVideo, *record());

    // The ContentId is the text of LongProjectID, while ProjectId comes from the separate
    // ProjectID.
    EXPECT_EQ(item.ContentId, "9000000001");
    EXPECT_EQ(item.Type, ContentItem::DVDVideo);
    EXPECT_EQ(item.StorageStatus, ContentItem::CloudOnly);
    EXPECT_EQ(item.ProjectId, 17u);
    EXPECT_EQ(item.ShopId, 3);
    EXPECT_TRUE(item.Protected);
    EXPECT_EQ(item.Title.load(), "A Film");
    EXPECT_EQ(item.OrderDate.load().epochTime(), 1577930645); // 03:04:05 at +01:00 is 02:04:05 UTC
    // 1500000000000000 microseconds are 1500000000 seconds.
    EXPECT_EQ(item.ReleaseDate.load().epochTime(), 1500000000);
    EXPECT_EQ(item.modifiedDate.load().epochTime(), 1618394400);
    EXPECT_EQ(item.ThumbURL.load(), "http://127.0.0.1/p.jpg");
    EXPECT_EQ(item.Summary.load(), "About it");
    EXPECT_EQ(item.Year, 1999);
    // The Author entry comes first in the record but is passed over, because a DVD takes its
    // director from the Directors entry.
    EXPECT_EQ(item.Director.load(), "A Director");
    EXPECT_EQ(item.Categories.load(), (std::vector<std::uint32_t>{10, 258}));
    EXPECT_EQ(item.QueuePriority, ContentItem::NotQueued);
    ASSERT_NE(item.id, 0u);

    const auto stored = reload(item.id);
    EXPECT_EQ(stored->ContentId, "9000000001");
    EXPECT_EQ(stored->Title.load(), "A Film");
    EXPECT_EQ(stored->Categories.load(), item.Categories.load());
    EXPECT_EQ(chapterRows(item.id),
        (std::vector<std::pair<std::string, Poco::Int64>>{{"Opening", 60000}, {"Finale", 120000}}));
}

// An update keeps the id and the single Items row. Old chapters have to go before the new ones are
// written, or "Opening" and "Finale" would still stand beside "Only".
TEST_F(ServerRecord, updatingRewritesTheRowAndReplacesTheChapters)
{
    ContentItem item(&manager, ContentItem::DVDVideo, *record());
    const std::uint32_t id = item.id;
    auto changed = record(R"({"Year": 2001, "Entries": [], "ChapterDetails": [{"Name": "Only", "Runtime": 5}]})");
    changed->set("Title", "Renamed");

    item.updateWithServerData(*changed);

    EXPECT_EQ(item.id, id);
    EXPECT_EQ(reload(id)->Title.load(), "Renamed");
    EXPECT_EQ(item.Year, 2001);
    EXPECT_EQ(item.Director.load(), "A Director"); // no matching entry keeps it
    EXPECT_EQ(chapterRows(id), (std::vector<std::pair<std::string, Poco::Int64>>{{"Only", 5}}));
    EXPECT_EQ(countRows("Items"), 1);
}

// Without Tagging the item keeps its year and director but loses its chapters, so a missing key
// does not mean that everything stays as it was.
TEST_F(ServerRecord, aRecordWithoutTaggingKeepsYearAndDirectorAndDropsTheChapters)
{
    ContentItem item(&manager, ContentItem::DVDVideo, *record());
    auto untagged = record();
    untagged->remove("Tagging");
    item.updateWithServerData(*untagged);
    EXPECT_EQ(item.Year, 1999);
    EXPECT_EQ(item.Director.load(), "A Director");
    EXPECT_TRUE(chapterRows(item.id).empty());

    // A Tagging of null must be accepted like a missing one and must not bring chapters back.
    item.updateWithServerData(*record("null"));
    EXPECT_TRUE(chapterRows(item.id).empty());
}

// The year is raw JSON, so a text carries its own quotes: "\"1,999\"" is the JSON string 1,999,
// while "2004" is a number.
struct YearCase {
    const char* year;
    int expected;
};

void PrintTo(const YearCase& year, std::ostream* os)
{
    *os << year.year;
}

class YearText : public ServerRecord, public ::testing::WithParamInterface<YearCase> {};

// The comma is skipped, so 1,999 gives 1999. A text that is no number gives 0 and is not an error.
TEST_P(YearText, isParsedWithThousandsSeparators)
{
    const std::string tagging =
        std::string(R"({"Year": )") + GetParam().year + R"(, "Entries": [], "ChapterDetails": []})";
    ContentItem item(&manager, ContentItem::DVDVideo, *record(tagging));
    EXPECT_EQ(item.Year, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Years, YearText,
    ::testing::Values(YearCase{"\"1,999\"", 1999}, YearCase{"2004", 2004}, YearCase{"\"unknown\"", 0}));

// The entries are a raw JSON array, and an empty expected text means that no entry matched.
struct EntryCase {
    ContentItem::ContentType type;
    const char* entries;
    const char* expected;
};

void PrintTo(const EntryCase& entry, std::ostream* os)
{
    *os << entry.type << " " << entry.entries;
}

class DirectorEntry : public ServerRecord, public ::testing::WithParamInterface<EntryCase> {};

// The wanted type follows from the content type passed to the constructor: the record says
// "vornDVD" in every case, yet the results differ.
TEST_P(DirectorEntry, isTheFirstEntryOfTheWantedType)
{
    const std::string tagging = std::string(R"({"Year": 1, "Entries": )") + GetParam().entries
        + R"(, "ChapterDetails": []})";
    ContentItem item(&manager, GetParam().type, *record(tagging));
    EXPECT_EQ(item.Director.load(), GetParam().expected);
}

// Two cases share this list, so only the content type can explain why one yields "Maker" and the
// other "Writer".
const char* const authorThenDirector =
    R"([{"Type": "Author", "Name": "Writer"}, {"Type": "Directors", "Name": "Maker"}])";

// The third case shows that the type name is compared with regard to case: "directors" does not
// match and the director stays empty. The fourth shows that the first of two matching entries
// wins.
INSTANTIATE_TEST_SUITE_P(Entries, DirectorEntry,
    ::testing::Values(EntryCase{ContentItem::VideoArchive, authorThenDirector, "Maker"},
        EntryCase{ContentItem::AudioCollection, authorThenDirector, "Writer"},
        EntryCase{ContentItem::VideoArchive, R"([{"Type": "directors", "Name": "Lower"}])", ""},
        EntryCase{ContentItem::EBook, R"([{"Type": "Author", "Name": "First"}, {"Type": "Author", "Name": "Second"}])",
            "First"}));

// Protection is only ever switched on here: after DRM true, a record with DRM false leaves it set.
// Visibility goes the other way, as an arriving record shows a hidden item again, in the member
// and in the row.
TEST_F(ServerRecord, drmFalseKeepsProtectionAndArrivalShowsAHiddenItem)
{
    ContentItem item(&manager, ContentItem::DVDVideo, *record());
    item.setVisibility(ContentItem::Hidden);
    auto open = record();
    open->set("DRM", false);

    item.updateWithServerData(*open);

    EXPECT_TRUE(item.Protected);
    EXPECT_EQ(item.Visibility, ContentItem::Shown);
    EXPECT_EQ(reload(item.id)->Visibility, ContentItem::Shown);
}

TEST_F(ServerRecord, emptyCategoriesLeaveNone)
{
    auto uncategorised = record();
    uncategorised->set("Categories", Poco::JSON::Array::Ptr(new Poco::JSON::Array));
    ContentItem item(&manager, ContentItem::DVDVideo, *uncategorised);
    EXPECT_TRUE(item.Categories.load().empty());
    EXPECT_TRUE(reload(item.id)->Categories.load().empty());
}

// The queue state has to be in the row as well as in the member, since the reloaded item is
// checked too.
TEST_F(ServerRecord, autoUpdateOfANewItemStoresItQueued)
{
    auto updated = record();
    updated->set("AutoUpdate", 1);
    ContentItem item(&manager, ContentItem::DVDVideo, *updated);
    EXPECT_EQ(item.QueuePriority, ContentItem::Queued);
    EXPECT_EQ(reload(item.id)->QueuePriority, ContentItem::Queued);
}

TEST_F(ServerRecord, autoUpdateReplacesALocalCopyUnlessDisabled)
{
    for (const bool disabled : {false, true}) {
        SCOPED_TRACE(disabled ? "disabled" : "enabled");
        // The preference is written in both rounds, so neither depends on a default or on the
        // round before.
        manager.preferences()->write("DisableAutoUpdate", disabled ? 1 : 0);
        const std::string bytes = "data";
        auto item = localItem(disabled ? "kept.vorndvd" : "replaced.vorndvd", &bytes);
        const std::string file = item->localFileName();
        // Puts a metadata file beside the content file, so the test can see that the two are
        // removed or kept together.
        dir.write(Poco::Path(item->getMetadataFilename()).getFileName(), "<metadata/>");
        item->ProjectId = 17;
        item->DBinsert();
        auto updated = record();
        // 0x100000001 has 1 in its low 32 bits and therefore counts as switched on.
        updated->set("AutoUpdate", Poco::Int64(0x100000001LL)); // only the low 32 bits count

        item->updateWithServerData(*updated);

        // Enabled, the update removes both files and leaves a queued cloud item. Disabled, files,
        // status and queue stay as they were.
        EXPECT_EQ(Poco::File(file).exists(), disabled);
        EXPECT_EQ(Poco::File(file + ".vmd").exists(), disabled);
        EXPECT_EQ(item->StorageStatus, disabled ? ContentItem::StoredLocally : ContentItem::CloudOnly);
        EXPECT_EQ(item->QueuePriority, disabled ? ContentItem::NotQueued : ContentItem::Queued);
    }
}

// The whole record must be converted before the local file is touched. If the file went first, the
// error would leave the item without its copy.
TEST_F(ServerRecord, aRecordThatDoesNotConvertKeepsTheLocalCopyItWouldReplace)
{
    manager.preferences()->write("DisableAutoUpdate", 0);
    const std::string bytes = "data";
    auto item = localItem("kept.vorndvd", &bytes);
    const std::string file = item->localFileName();
    item->ProjectId = 17;
    item->DBinsert();
    // The chapter has no Runtime, and this is what makes the conversion fail. AutoUpdate is on and
    // not disabled, so a good record would have replaced the file.
    auto updated = record(R"({"Year": "1999", "Entries": [], "ChapterDetails": [{"Name": "Opening"}]})");
    updated->set("AutoUpdate", 1);

    EXPECT_THROW(item->updateWithServerData(*updated), Poco::Exception);

    EXPECT_TRUE(Poco::File(file).exists());
    EXPECT_EQ(item->StorageStatus, ContentItem::StoredLocally);
    EXPECT_EQ(item->QueuePriority, ContentItem::NotQueued);
}

// A complete record with the text as title and description, the picture
// address and the categories given.
Poco::JSON::Object::Ptr describedRecord(const std::string& text, const std::string& picture,
    const std::vector<std::uint32_t>& categories)
{
    auto described = record();
    described->set("Title", text);
    described->set("Description", text);
    described->set("PictureURL", picture);
    Poco::JSON::Array::Ptr list = new Poco::JSON::Array;
    for (const std::uint32_t id : categories) {
        // Each id is wrapped in an object of its own, the form that the service record uses for
        // categories.
        Poco::JSON::Object::Ptr category = new Poco::JSON::Object;
        category->set("Category", id);
        list->add(category);
    }
    described->set("Categories", list);
    return described;
}

// The catalogue load applies service records on the update task's thread
// while the list paints, filters and sorts the same items on the main
// thread. A reader sees one record's value or the other's, whole: the
// values alternate between a long one and a short one, so that a copy
// taken while the value is replaced shows.
TEST_F(ServerRecord, anotherThreadReadsTheDescriptionWhileRecordsChangeIt)
{
    // More than 200 characters do not fit into a string's internal buffer, so replacing the text
    // also replaces heap memory, which a careless reader would notice.
    const std::string longText = "A long title, long enough to live outside the string itself: " + std::string(200, 'x');
    const std::string shortText = "Short";
    std::vector<std::uint32_t> manyCategories;
    for (std::uint32_t id = 1; id <= 64; ++id)
        manyCategories.push_back(id * 3);
    const std::vector<std::uint32_t> oneCategory{7};
    const auto longer = describedRecord(longText, "http://127.0.0.1/covers/" + std::string(150, 'c') + "/$Width.jpg",
        manyCategories);
    const auto shorter = describedRecord(shortText, "http://c/$Width", oneCategory);

    ContentItem item(&manager, ContentItem::DVDVideo, *longer);
    // Both expected picture addresses come from the item itself before the reader starts. They
    // must differ, or a mix-up would go unseen.
    const std::string longPicture = item.getImageURL(ContentItem::ImageNormal);
    // The item now holds the short record, which matches the reader's starting value of lastTitle.
    item.updateWithServerData(*shorter);
    const std::string shortPicture = item.getImageURL(ContentItem::ImageNormal);
    ASSERT_NE(longPicture, shortPicture);

    std::atomic<bool> looked{false};
    std::atomic<bool> stop{false};
    std::atomic<int> titleChanges{0};
    std::vector<std::string> torn; // written by the reader only, read once it ended
    std::thread reader([&] {
        std::string lastTitle = shortText;
        // Keeps at most ten findings, so a steady failure does not flood the report.
        auto check = [&](bool whole, const std::string& what) {
            if (!whole && torn.size() < 10)
                torn.push_back(what);
        };
        while (!stop) {
            // Each member is copied first and then checked. The four copies may stem from
            // different records, because only each single value has to be whole.
            const std::string title = item.Title;
            const std::string summary = item.Summary;
            const std::vector<std::uint32_t> categories = item.Categories;
            const std::string picture = item.getImageURL(ContentItem::ImageNormal);
            check(title == longText || title == shortText, "title " + title);
            check(summary == longText || summary == shortText, "summary " + summary);
            check(categories == manyCategories || categories == oneCategory,
                "categories of " + std::to_string(categories.size()));
            check(picture == longPicture || picture == shortPicture, "picture " + picture);
            // Counts the changes that the reader really saw, as proof that reading and updating
            // overlapped.
            if (title != lastTitle) {
                lastTitle = title;
                ++titleChanges;
            }
            looked = true;
        }
    });
    // An exception must not skip the join below: destroying a std::thread that is still joinable
    // ends the program.
    try {
        // Waits for one full round of the reader, so that the updates do not all pass before it
        // has started.
        if (VornTest::waitUntil([&] { return looked.load(); })) {
            // The item holds the short record, so the first update, with i at 0, applies the long
            // one and already changes the title. The loop ends after 20 changes seen or 2000
            // updates.
            for (int i = 0; i < 2000 && titleChanges < 20; ++i)
                item.updateWithServerData(i % 2 == 0 ? *longer : *shorter);
        }
    } catch (const Poco::Exception& error) {
        ADD_FAILURE() << error.displayText();
    }
    // The flag has to be set before the join, or the reader would never end. The plain vector of
    // findings is read only after the join.
    stop = true;
    reader.join();

    // With fewer than two observed changes, the absence of torn values would prove nothing.
    EXPECT_GE(titleChanges.load(), 2) << "the reader never saw a record arrive";
    for (const std::string& what : torn)
        ADD_FAILURE() << "torn " << what;
}

// The function damages a complete record in one place, so the failure can be put down to that one
// member.
struct BadRecordCase {
    const char* description;
    std::function<void(Poco::JSON::Object&)> damage;
};

void PrintTo(const BadRecordCase& bad, std::ostream* os)
{
    *os << bad.description;
}

class BadRecord : public ServerRecord, public ::testing::WithParamInterface<BadRecordCase> {};

// Each damaged record must stop the constructor with a Poco::Exception or a class derived from it;
// any other exception type fails the test as well.
TEST_P(BadRecord, failsWithAFrameworkError)
{
    auto damaged = record();
    GetParam().damage(*damaged);
    EXPECT_THROW(ContentItem(&manager, ContentItem::DVDVideo, *damaged), Poco::Exception);
}

// The cases remove a required key, give it a value of the wrong kind, or do the same inside a
// nested part. An empty LongProjectID is refused like a missing one, and an empty Var stands for
// JSON null.
INSTANTIATE_TEST_SUITE_P(Records, BadRecord,
    ::testing::Values(BadRecordCase{"no project", [](Poco::JSON::Object& r) { r.remove("ProjectID"); }},
        BadRecordCase{"null title", [](Poco::JSON::Object& r) { r.set("Title", Poco::Dynamic::Var()); }},
        BadRecordCase{"no content id", [](Poco::JSON::Object& r) { r.remove("LongProjectID"); }},
        BadRecordCase{"empty content id", [](Poco::JSON::Object& r) { r.set("LongProjectID", ""); }},
        BadRecordCase{"date text", [](Poco::JSON::Object& r) { r.set("OrderDate", "yesterday"); }},
        BadRecordCase{"project text", [](Poco::JSON::Object& r) { r.set("ProjectID", "many"); }},
        BadRecordCase{"no categories", [](Poco::JSON::Object& r) { r.remove("Categories"); }},
        BadRecordCase{"category not object", [](Poco::JSON::Object& r) {
            Poco::JSON::Array::Ptr list = new Poco::JSON::Array;
            // A bare number stands where an object with a Category key is expected.
            list->add(5);
            r.set("Categories", list);
        }},
        BadRecordCase{"negative category", [](Poco::JSON::Object& r) {
            Poco::JSON::Object::Ptr category = new Poco::JSON::Object;
            // Category ids are unsigned, so -1 must be refused and not wrap round to 4294967295.
            category->set("Category", -1);
            Poco::JSON::Array::Ptr list = new Poco::JSON::Array;
            list->add(category);
            r.set("Categories", list);
        }},
        BadRecordCase{"tagging not object", [](Poco::JSON::Object& r) { r.set("Tagging", "none"); }},
        BadRecordCase{"tagging without entries", [](Poco::JSON::Object& r) {
            // getObject returns a shared pointer to the nested object, so removing the key there
            // changes the record itself.
            r.getObject("Tagging")->remove("Entries");
        }},
        BadRecordCase{"chapter without runtime", [](Poco::JSON::Object& r) {
            // Only the first chapter is damaged; the second stays complete, so one bad chapter is
            // enough to refuse the record.
            r.getObject("Tagging")->getArray("ChapterDetails")->getObject(0)->remove("Runtime");
        }}),
    VornTest::DescriptionName());

} // namespace
