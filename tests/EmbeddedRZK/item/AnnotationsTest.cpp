/*
 * Tests the storage of annotations as JSON text in the Annotations2 table, one row for each pair
 * of project and annotation id. Writes go through create, update and remove for local changes, or
 * through createOrUpdate for records received from elsewhere. The tests check the outcome both
 * through getAll, which returns only live annotations, and by reading the table directly, where
 * removed ones remain visible. Input that is no object or has an unusable id is refused before
 * anything is written, and a damaged row makes the whole read fail.
 */
#include "CatalogueFixture.h"

#include "item/Annotations.h"

#include <Poco/Data/Session.h>
#include <Poco/Exception.h>

#include <gtest/gtest.h>

using namespace Poco::Data::Keywords;

namespace {

using Zida::Annotations;

class AnnotationStore : public ItemTest::Catalogue {
protected:
    AnnotationStore()
        : item(cloudItem(4242))
        , annotations(item.get())
    {
    }

    struct Row {
        Poco::UInt32 annotationId;
        Poco::Int64 modified;
        std::string content;
    };

    // Reads the table without going through Annotations, so removed rows and the exact stored text
    // are visible. The three vectors are filled by one statement and therefore run in parallel.
    std::vector<Row> rows(Poco::UInt64 projectId)
    {
        std::vector<Poco::UInt32> ids;
        std::vector<Poco::Int64> times;
        std::vector<std::string> contents;
        Poco::Data::Session session(manager.getSession());
        session << "SELECT AnnotationId, modified, content FROM Annotations2 WHERE ProjectId=? ORDER BY id",
            useRef(projectId), into(ids), into(times), into(contents), now;
        std::vector<Row> result;
        for (std::size_t i = 0; i < ids.size(); ++i)
            result.push_back(Row{ids[i], times[i], contents[i]});
        return result;
    }

    // Stands in for a record arriving from the account. The database lock is held for the whole
    // write, and seconds are scaled because Poco timestamps count microseconds.
    void receive(const std::string& json, Poco::Int64 seconds, Poco::UInt64 projectId = 4242)
    {
        Poco::Mutex::ScopedLock lock(manager.databaseLock());
        Poco::Data::Session session(manager.getSession());
        Annotations::createOrUpdate(session, projectId, Poco::Timestamp(seconds * 1000000), json);
    }

    // Must be declared before annotations, which is constructed with a raw pointer to this item
    // and destroyed ahead of it.
    std::unique_ptr<Zida::ContentItem> item;
    Annotations annotations;
};

TEST_F(AnnotationStore, anEmptyProjectGivesAnEmptyArray)
{
    EXPECT_EQ(annotations.getAll().size(), 0u);
    EXPECT_EQ(annotations.getAllAsString(), "[  ]");
}

TEST_F(AnnotationStore, storingTheSameIdTwiceKeepsOneRowWithTheSecondText)
{
    // The modified column holds whole seconds, so the lower bound is taken in seconds too.
    const Poco::Int64 before = Poco::Timestamp().epochTime();
    annotations.create(Annotations::strToStruct(R"({"id": 7, "text": "first"})"));
    annotations.update(Annotations::strToStruct(R"({"text": "second", "id": 7, "cfi": {"b": 2, "a": [1, "x"]}})"));

    const auto stored = rows(4242);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].annotationId, 7u);
    EXPECT_GE(stored[0].modified, before);
    // Keys are stored in alphabetical order at every level, whatever order the input had.
    EXPECT_EQ(stored[0].content, R"({ "cfi" : { "a" : [ 1, "x" ], "b" : 2 }, "id" : 7, "text" : "second" })");
    EXPECT_EQ(annotations.getAllAsString(), R"([ { "cfi" : { "a" : [ 1, "x" ], "b" : 2 }, "id" : 7, "text" : "second" } ])");
}

TEST_F(AnnotationStore, aRemovedAnnotationStaysStoredButIsNoLongerLive)
{
    const auto note = Annotations::strToStruct(R"({"id": 3, "text": "note"})");
    annotations.create(note);
    annotations.create(Annotations::strToStruct(R"({"id": 4, "text": "other"})"));
    // Removing rewrites the row with valid set to false instead of deleting it.
    annotations.remove(note);

    const auto stored = rows(4242);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].content, R"({ "id" : 3, "text" : "note", "valid" : false })");
    const Poco::Dynamic::Var live = annotations.getAll();
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0]["id"].convert<int>(), 4);

    // Storing the same id with valid set to true brings the annotation back.
    annotations.update(Annotations::strToStruct(R"({"id": 3, "text": "back", "valid": true})"));
    EXPECT_EQ(annotations.getAll().size(), 2u);
}

TEST_F(AnnotationStore, annotationsWithoutIdShareIdZero)
{
    annotations.create(Annotations::strToStruct(R"({"text": "a"})"));
    // A missing id counts as 0, so this overwrites the first text. The stored JSON does not gain
    // an id key.
    annotations.create(Annotations::strToStruct(R"({"text": "b"})"));
    const auto stored = rows(4242);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].annotationId, 0u);
    EXPECT_EQ(stored[0].content, R"({ "text" : "b" })");
}

TEST_F(AnnotationStore, aReceivedRecordReplacesTheLocalRowEvenWhenOlder)
{
    annotations.create(Annotations::strToStruct(R"({"id": 9, "text": "local"})"));
    // The local row was stamped with the current time, far later than second 1000, yet the
    // received one replaces it along with its time.
    receive(R"({"id": 9, "text": "from the account"})", 1000);
    const auto stored = rows(4242);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].modified, 1000);
    EXPECT_EQ(stored[0].content, R"({ "id" : 9, "text" : "from the account" })");
}

TEST_F(AnnotationStore, projectsAreKeptApart)
{
    // The same annotation id under another project must neither collide with the local row nor
    // appear in its results.
    receive(R"({"id": 1, "text": "elsewhere"})", 5, 99);
    annotations.create(Annotations::strToStruct(R"({"id": 1, "text": "here"})"));
    EXPECT_EQ(rows(99).size(), 1u);
    EXPECT_EQ(annotations.getAll().size(), 1u);
    EXPECT_EQ(annotations.getAll()[0]["text"].toString(), "here");
}

TEST_F(AnnotationStore, valuesAreRenderedAsTheFrameworkWritesThem)
{
    EXPECT_EQ(Annotations::toJSON(Annotations::strToStruct(R"({"b": null, "a": "q\"uote\n", "c": 1.5, "d": {}})")),
              R"({ "a" : "q\"uote\n", "b" : null, "c" : 1.5, "d" : {  } })");
    // UTF-8 letters are written as they are, while control characters become escapes.
    EXPECT_EQ(Annotations::toJSON(Annotations::strToStruct("{\"caf\xC3\xA9\": [[true], \"\\u0001\"], \"e\": [ ]}")),
              "{ \"caf\xC3\xA9\" : [ [ true ], \"\\u0001\" ], \"e\" : [  ] }");
}

struct BadText {
    const char* name;
    const char* json;
};

void PrintTo(const BadText& c, std::ostream* os)
{
    *os << c.name;
}

// The fixture already brings in the GoogleTest base class, so only the parameter interface is
// added; TestWithParam would bring in a second copy of it.
class AnnotationRejects : public AnnotationStore, public ::testing::WithParamInterface<BadText> {};

TEST_P(AnnotationRejects, textsThatAreNoObjectOrHaveABadIdAndWriteNothing)
{
    EXPECT_THROW(receive(GetParam().json, 1), Poco::Exception);
    EXPECT_TRUE(rows(4242).empty());
}

// Ids must fit an unsigned 32-bit integer: 4294967296 is one more than the largest, 4294967295.
INSTANTIATE_TEST_SUITE_P(Texts, AnnotationRejects, ::testing::Values(
    BadText{"notJson", "{\"id\": "},
    BadText{"array", "[1, 2]"},
    BadText{"number", "5"},
    BadText{"null", "null"},
    BadText{"negativeId", "{\"id\": -1}"},
    BadText{"hugeId", "{\"id\": 4294967296}"},
    BadText{"textId", "{\"id\": \"seven\"}"}));

struct StoredText {
    const char* name;
    const char* content;
};

void PrintTo(const StoredText& c, std::ostream* os)
{
    *os << c.name;
}

class DamagedAnnotation : public AnnotationStore, public ::testing::WithParamInterface<StoredText> {};

TEST_P(DamagedAnnotation, failsTheWholeReadInsteadOfAPartialResult)
{
    annotations.create(Annotations::strToStruct(R"({"id": 1})"));
    Poco::Data::Session session(manager.getSession());
    std::string content = GetParam().content;
    // Written straight to the table, since the normal path parses and renders the text before
    // storing it. The intact annotation with id 1 must not be returned on its own.
    session << "INSERT INTO Annotations2 (ProjectId, AnnotationId, modified, content) VALUES (4242, 2, 0, ?)",
        useRef(content), now;
    EXPECT_THROW(annotations.getAll(), Poco::Exception);
}

// The last case is well-formed, but a null valid is treated as damage, not as either live or
// removed.
INSTANTIATE_TEST_SUITE_P(Contents, DamagedAnnotation, ::testing::Values(
    StoredText{"truncated", "{ \"id\" : 2"},
    StoredText{"array", "[ 1 ]"},
    StoredText{"nullValid", "{ \"id\" : 2, \"valid\" : null }"}));

} // namespace
