/*
 * Covers a bookmark's three outside forms: query parameters of a URL, an XML list and database
 * columns. The URL and XML readers tolerate bad numbers, each with its own fallback, whereas
 * malformed XML and text that XML cannot carry raise exceptions. Database binding treats a
 * bookmark as three consecutive columns for position, chapter and data, and leaves the title out.
 * The column tests run on an in-memory SQLite table that is built afresh for each test.
 */
#include "item/Bookmark.h"
#include "item/BookmarkList.h"
#include "item/BookmarkTypeHandler.h"

#include <Poco/Data/SQLite/Connector.h>
#include <Poco/Data/Session.h>
#include <Poco/Exception.h>

#include <gtest/gtest.h>

#include <sstream>

using namespace Poco::Data::Keywords;

namespace {

struct UrlCase {
    const char* url;
    const char* title;
    const char* data;
    int position;
};

void PrintTo(const UrlCase& c, std::ostream* os)
{
    *os << c.url;
}

class BookmarkUrl : public ::testing::TestWithParam<UrlCase> {};

TEST_P(BookmarkUrl, readsTitleDataAndPositionFromTheQuery)
{
    const Zida::Bookmark bookmark(GetParam().url);
    EXPECT_EQ(bookmark.title, GetParam().title);
    EXPECT_EQ(bookmark.dataAsString(), GetParam().data);
    EXPECT_EQ(bookmark.position, GetParam().position);
    // None of the URLs carries a chapter, so it stays 0.
    EXPECT_EQ(bookmark.chapter, 0);
}

// Values are percent-decoded before use, so 1%2C200 becomes 1,200 and then 1200. A plus sign
// stands for a space, the word null gives an empty title, and a position that is no number becomes
// 0.
INSTANTIATE_TEST_SUITE_P(Forms, BookmarkUrl, ::testing::Values(
    UrlCase{"http://127.0.0.1/x?bookmark_title=Page%20one&bookmark_data=cfi%3D%2F4&bookmark_position=17", "Page one", "cfi=/4", 17},
    UrlCase{"http://127.0.0.1/x?bookmark_title=null&bookmark_position=3", "", "", 3},
    UrlCase{"http://127.0.0.1/x?bookmark_title=Start", "Start", "", 0},
    UrlCase{"http://127.0.0.1/x?bookmark_position=1%2C200", "", "", 1200},
    UrlCase{"http://127.0.0.1/x?bookmark_position=later", "", "", 0},
    UrlCase{"http://127.0.0.1/x?bookmark_title=a+b", "a b", "", 0}));

TEST(Bookmark, copiesShareDataUntilOneIsGivenNewData)
{
    Zida::Bookmark original(5, 1);
    original.setDataFromString("state");
    Zida::Bookmark copy = original;
    // Equal pointers show that copying a bookmark does not duplicate its data.
    EXPECT_EQ(copy.data.rawContent(), original.data.rawContent());

    // Setting new data gives the copy its own buffer instead of writing into the shared one, which
    // would change the original as well.
    copy.setDataFromString("other");
    EXPECT_EQ(original.dataAsString(), "state");
    EXPECT_EQ(copy.dataAsString(), "other");
}

TEST(BookmarkList, writesOnlyTheNonEmptyChildrenInTheirOrderAndReadsThemBack)
{
    Zida::BookmarkList list;
    // The position comes first in the constructor and the chapter second, while the XML writes
    // Chapter before Position.
    list.push_back(Zida::Bookmark(125, 2));
    Zida::Bookmark full(7, 3);
    full.title = "Caf\xC3\xA9 & more";
    full.setDataFromString("<resume/>");
    list.push_back(full);

    EXPECT_EQ(list.toString(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<Bookmarks>\n"
              "\t<Bookmark>\n"
              "\t\t<Chapter>2</Chapter>\n"
              "\t\t<Position>125</Position>\n"
              "\t</Bookmark>\n"
              "\t<Bookmark>\n"
              "\t\t<Title>Caf\xC3\xA9 &amp; more</Title>\n"
              "\t\t<Data>&lt;resume/&gt;</Data>\n"
              "\t\t<Chapter>3</Chapter>\n"
              "\t\t<Position>7</Position>\n"
              "\t</Bookmark>\n"
              "</Bookmarks>\n");

    Zida::BookmarkList loaded;
    loaded.load(list.toString());
    EXPECT_EQ(loaded, list);
}

TEST(BookmarkList, loadingAppendsToWhatTheListHolds)
{
    Zida::BookmarkList source;
    source.push_back(Zida::Bookmark(125, 2));
    const std::string text = source.toString();

    Zida::BookmarkList list;
    list.load(text);
    std::istringstream stream(text);
    // Loading does not clear the list, so a caller who wants to replace its contents must start
    // with an empty one.
    list.load(stream);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], list[1]);
}

struct LoadCase {
    const char* text;
    std::size_t count;
    int position;
    int chapter;
};

void PrintTo(const LoadCase& c, std::ostream* os)
{
    *os << c.text;
}

class BookmarkListLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(BookmarkListLoad, readsElementsByNameWithDefaultsForBadNumbers)
{
    Zida::BookmarkList list;
    list.load(GetParam().text);
    ASSERT_EQ(list.size(), GetParam().count);
    // An empty list has no first element to look at.
    if (GetParam().count) {
        EXPECT_EQ(list[0].position, GetParam().position);
        EXPECT_EQ(list[0].chapter, GetParam().chapter);
    }
}

// Empty text is accepted as an empty list. A number that is missing or unreadable becomes -1 here,
// not 0 as in the URL form, and bookmarks under a different root element are ignored.
INSTANTIATE_TEST_SUITE_P(Texts, BookmarkListLoad, ::testing::Values(
    LoadCase{"", 0, 0, 0},
    LoadCase{"<Bookmarks/>", 0, 0, 0},
    LoadCase{"<Bookmarks><Bookmark><Position>9</Position><Chapter>4</Chapter></Bookmark></Bookmarks>", 1, 9, 4},
    LoadCase{"<Bookmarks><Bookmark><Position>x</Position></Bookmark></Bookmarks>", 1, -1, -1},
    LoadCase{"<Other><Bookmark><Position>9</Position></Bookmark></Other>", 0, 0, 0}));

TEST(BookmarkList, aMalformedTextThrowsAndLeavesTheListUnchanged)
{
    Zida::BookmarkList list;
    list.push_back(Zida::Bookmark(1, 1));
    // The text holds one complete bookmark before the missing end tag, and even that one must not
    // be added.
    EXPECT_THROW(list.load("<Bookmarks><Bookmark><Position>9</Position></Bookmark>"), Poco::Exception);
    EXPECT_EQ(list.size(), 1u);
}

TEST(BookmarkList, dataThatIsNotTextIsRefusedInsteadOfWrittenAsBrokenXml)
{
    // The control character 01 is not allowed in XML 1.0, and the bytes FF and FE never occur in
    // UTF-8.
    for (const std::string& data : {std::string("a\x01", 2), std::string("\xFF\xFE", 2)}) {
        Zida::BookmarkList list;
        list.push_back(Zida::Bookmark(1, 1));
        list.back().setDataFromString(data);
        EXPECT_THROW(list.toString(), Poco::Exception);
    }
    Zida::BookmarkList titled;
    titled.push_back(Zida::Bookmark(1, 1));
    // A lone E9 at the end starts a UTF-8 sequence that is never completed.
    titled.back().title = "caf\xE9";
    EXPECT_THROW(titled.toString(), Poco::DataFormatException);
}

class BookmarkColumns : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, because a session can only be opened for a
    // connector that is already registered.
    static void SetUpTestSuite() { Poco::Data::SQLite::Connector::registerConnector(); }

    BookmarkColumns()
        : session("SQLite", ":memory:")
    {
        // The in-memory database lives as long as its session, so each test gets a new table with
        // the single row 1.
        session << "CREATE TABLE Items (id INTEGER PRIMARY KEY, ResumePosition INTEGER DEFAULT '-1' NULL, "
                   "ResumeChapter INTEGER DEFAULT '0' NULL, ResumeData BLOB NULL)", now;
        session << "INSERT INTO Items (id) VALUES (1)", now;
    }

    Poco::Data::Session session;
};

TEST_F(BookmarkColumns, bindsAndExtractsPositionChapterAndDataButNotTheTitle)
{
    Zida::Bookmark stored(4711, 3);
    stored.title = "not stored";
    // The explicit length is needed because the data begins with a zero byte, which would
    // otherwise end the string at once.
    stored.setDataFromString(std::string("\x00\x01\xFF", 3));
    int id = 1;
    // The bookmark fills the first three placeholders, so the columns must be listed as position,
    // chapter, data; the id then lands on the fourth.
    session << "UPDATE Items SET ResumePosition=?, ResumeChapter=?, ResumeData=? WHERE id=?", use(stored), use(id), now;

    Zida::Bookmark read;
    read.title = "kept";
    session << "SELECT ResumePosition, ResumeChapter, ResumeData FROM Items WHERE id=?", use(id), into(read), now;
    EXPECT_EQ(read.position, 4711);
    EXPECT_EQ(read.chapter, 3);
    EXPECT_EQ(read.dataAsString(), std::string("\x00\x01\xFF", 3));
    EXPECT_EQ(read.title, "kept");
}

TEST_F(BookmarkColumns, nullColumnsKeepTheDefaultBookmarksValues)
{
    session << "UPDATE Items SET ResumePosition=NULL, ResumeChapter=NULL, ResumeData=NULL", now;
    Zida::Bookmark defaults(-1, 0);
    defaults.setDataFromString("default");
    // Starts with values that differ from the defaults, so the checks can tell a replaced field
    // from one left alone.
    Zida::Bookmark read(99, 99);
    int id = 1;
    // Position(0) is Poco's index of the result set and has nothing to do with the bookmark's
    // position. The argument after it supplies the values for null columns.
    session << "SELECT ResumePosition, ResumeChapter, ResumeData FROM Items WHERE id=?", use(id), into(read, Poco::Data::Position(0), defaults), now;
    EXPECT_EQ(read.position, -1);
    EXPECT_EQ(read.chapter, 0);
    EXPECT_EQ(read.dataAsString(), "default");
}

} // namespace
