#include "PrepFixture.h"

#include "item/Bookmark.h"
#include "item/BookmarkList.h"
#include "item/ContentChapter.h"
#include "manager/UserData.h"
#include "net/ShareInformation.h"

#include <Poco/Data/Session.h>
#include <Poco/Data/Statement.h>

#include <memory>

using namespace Poco::Data::Keywords;
using Zida::ContentItem;

namespace {

class ItemUserData : public PrepTest::Library {
protected:
    // The item has to own a database row, since setters on an item without one store nothing.
    void SetUp() override { item = storedItem(ContentItem::VideoArchive); }

    // Keys are scoped by item: "rating" of an item with ContentId "abc" is stored as "abc/rating".
    std::string name(const std::string& key) const { return item->ContentId + "/" + key; }
    // A value as the account's synchronisation stores it.
    void arrive(const std::string& key, const std::string& value) { manager.userData()->write(name(key), value, true); }

    std::unique_ptr<ContentItem> item;
};

TEST_F(ItemUserData, ratingsAreStoredAsShortestDecimalText)
{
    EXPECT_EQ(item->getUserRating(), 0.0);
    item->setUserRating(4);
    // A whole number is written without a fraction, so 4 becomes "4" and not "4.0".
    EXPECT_EQ(storedUserData(name("rating")), "4");
    item->setUserRating(3.5);
    EXPECT_EQ(storedUserData(name("rating")), "3.5");
    EXPECT_EQ(item->getUserRating(), 3.5);
}

TEST_F(ItemUserData, anItemWithoutRowStoresNothing)
{
    // Built directly and not inserted, so it has a ContentId to form keys from but no row.
    ContentItem unstored(&manager);
    unstored.ContentId = "unstored";
    unstored.setUserRating(5);
    unstored.setUserFeedbackIgnore(true);
    EXPECT_EQ(storedUserData("unstored/rating"), "");
    EXPECT_EQ(unstored.getUserRating(), 0.0);
}

TEST_F(ItemUserData, feedbackIgnoreIsABoolean)
{
    item->setUserFeedbackIgnore(true);
    EXPECT_EQ(storedUserData(name("ignore_feedback")), "1");
    EXPECT_TRUE(item->readUserDataBool("ignore_feedback"));
    item->setUserFeedbackIgnore(false);
    // Switching the flag off writes "0" instead of removing the value.
    EXPECT_EQ(storedUserData(name("ignore_feedback")), "0");
}

// One stored text with the result expected from each typed read. The reads are called without an
// explicit default, so a text that can't be decoded gives 0, false or 0.0.
struct StoredText {
    const char* text;
    int asInt;
    bool asBool;
    double asFloat;
};

class TypedReads : public ItemUserData, public ::testing::WithParamInterface<StoredText> {};

TEST_P(TypedReads, decodeOrFallBackToTheDefault)
{
    arrive("value", GetParam().text);
    EXPECT_EQ(item->readUserDataInt("value"), GetParam().asInt);
    EXPECT_EQ(item->readUserDataBool("value"), GetParam().asBool);
    EXPECT_DOUBLE_EQ(item->readUserDataFloat("value"), GetParam().asFloat);
}

// The comma in "1,234" is skipped as a thousands separator. The boolean follows the integer
// reading: -7 is true because it isn't zero, while "2.5" is no integer and therefore gives 0 and
// false, although the float read returns 2.5.
INSTANTIATE_TEST_SUITE_P(Texts, TypedReads,
    ::testing::Values(StoredText{"", 0, false, 0.0}, StoredText{"0", 0, false, 0.0}, StoredText{"-7", -7, true, -7.0},
        StoredText{"1,234", 1234, true, 1234.0}, StoredText{"2.5", 0, false, 2.5},
        StoredText{"many", 0, false, 0.0}));

TEST_F(ItemUserData, datesAreIso8601InUtc)
{
    const Poco::Timestamp when = Poco::Timestamp::fromEpochTime(1618395630);
    item->writeUserDataDate("when", when);
    EXPECT_EQ(storedUserData(name("when")), "2021-04-14T10:20:30Z");
    EXPECT_EQ(item->readUserDataDate("when"), when);
    // An offset is converted on reading: 12:20:30 at +02:00 is 10:20:30 UTC, the same instant as
    // when.
    arrive("zoned", "2021-04-14T12:20:30+02:00");
    EXPECT_EQ(item->readUserDataDate("zoned"), when);
    arrive("broken", "yesterday");
    // Unreadable and missing dates both give the epoch, so a caller can't tell them apart from a
    // stored 1970-01-01T00:00:00Z.
    EXPECT_EQ(item->readUserDataDate("broken"), Poco::Timestamp(0));
    EXPECT_EQ(item->readUserDataDate("missing"), Poco::Timestamp(0));
}

TEST_F(ItemUserData, bookmarksRoundTrip)
{
    Zida::BookmarkList saved;
    saved.push_back(Zida::Bookmark(10, 1));
    saved.push_back(Zida::Bookmark(20, 2));
    saved.back().title = "Second";
    item->saveBookmarks(saved);

    Zida::BookmarkList loaded;
    item->loadBookmarks(loaded);
    EXPECT_EQ(loaded, saved);

    // Loading under a ContentId that was not saved before leaves the list empty and raises no
    // error.
    ContentItem other(&manager);
    other.ContentId = "never-bookmarked";
    Zida::BookmarkList none;
    other.loadBookmarks(none);
    EXPECT_TRUE(none.empty());
}

// --- values from the account -------------------------------------------------

TEST_F(ItemUserData, aLaterLastAccessReplacesTheDateAndCountsAsChangeEvenWhenEqual)
{
    // The item already holds the instant that arrives next, so the update reports a change and
    // publishes one although the date stays the same.
    item->LastAccessDate = Poco::Timestamp::fromEpochTime(1618395630);
    arrive("LastAccess", "2021-04-14T10:20:30Z");
    EXPECT_TRUE(item->updateFromCloudData());
    EXPECT_EQ(item->LastAccessDate.load(), Poco::Timestamp::fromEpochTime(1618395630));
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].type, Zida::ContentItemChange::Changed);
}

class IgnoredLastAccess : public ItemUserData, public ::testing::WithParamInterface<const char*> {};

TEST_P(IgnoredLastAccess, leavesTheDateAloneAndPublishesNothing)
{
    const Poco::Timestamp before = Poco::Timestamp::fromEpochTime(1500000000);
    item->LastAccessDate = before;
    arrive("LastAccess", GetParam());
    EXPECT_FALSE(item->updateFromCloudData());
    EXPECT_EQ(item->LastAccessDate.load(), before);
    EXPECT_TRUE(changes.empty());
}

// The epoch serves as "no date", and text that can't be parsed decodes to that same value, as
// "yesterday" does above. Taking it over would reset a real date to 1970.
INSTANTIATE_TEST_SUITE_P(Values, IgnoredLastAccess, ::testing::Values("1970-01-01T00:00:00Z", "not a date", ""));

TEST_F(ItemUserData, visibilityFromTheAccount)
{
    // The stored value is a number. Text that isn't one falls back to Shown, so "hidden" makes the
    // hidden item visible again and counts as a change. A number outside the known values, such as
    // 99, is ignored. The order matters: the item must be Hidden when "hidden" arrives, or there
    // would be no change to see.
    arrive("Visibility", "1");
    EXPECT_TRUE(item->updateFromCloudData());
    EXPECT_EQ(item->Visibility, ContentItem::Hidden);
    arrive("Visibility", "hidden");
    EXPECT_TRUE(item->updateFromCloudData());
    EXPECT_EQ(item->Visibility, ContentItem::Shown);
    arrive("Visibility", "99");
    EXPECT_FALSE(item->updateFromCloudData());
    EXPECT_EQ(item->Visibility, ContentItem::Shown);
}

TEST_F(ItemUserData, theRowIsRewrittenEvenWhenNothingChanged)
{
    // Changed in memory without saving, so the title can reach the row just through the write
    // inside updateFromCloudData().
    item->Title = "Renamed in memory";
    EXPECT_FALSE(item->updateFromCloudData());
    EXPECT_TRUE(changes.empty());

    Poco::Data::Session session(manager.getSession());
    std::string title;
    // use() binds by reference, so the id needs a named variable that lives until the statement
    // has run, which now makes happen at once.
    Poco::Int64 rowId = item->id;
    session << "SELECT Title FROM Items WHERE id=?", into(title), use(rowId), now;
    EXPECT_EQ(title, "Renamed in memory");
}

// --- resume point ------------------------------------------------------------------

struct ResumeColumns {
    int position = 0;
    int chapter = 0;
};

// Reads the row past the item, so a test can tell whether a resume point went into the columns or
// into user data.
ResumeColumns resumeColumns(Zida::ContentManager& manager, std::uint32_t id)
{
    Poco::Data::Session session(manager.getSession());
    ResumeColumns columns;
    Poco::Int64 rowId = id;
    session << "SELECT ResumePosition, ResumeChapter FROM Items WHERE id=?", into(columns.position),
        into(columns.chapter), use(rowId), now;
    return columns;
}

TEST_F(ItemUserData, dvdVideoKeepsItsResumePointInItsRowOnly)
{
    auto dvd = storedItem(ContentItem::DVDVideo, "film.vorndvd");
    Zida::Bookmark resume(4711, 3);
    // The row has no place for a title, so it is lost on the way, while position, chapter and
    // navigation data come back.
    resume.title = "not kept for DVD-Video";
    resume.setDataFromString("navigation state");
    dvd->setResumeBookmark(resume);

    EXPECT_EQ(resumeColumns(manager, dvd->id).position, 4711);
    EXPECT_EQ(storedUserData(dvd->ContentId + "/ResumeBookmark"), "");
    const Zida::Bookmark read = dvd->getResumeBookmark();
    EXPECT_EQ(read.position, 4711);
    EXPECT_EQ(read.chapter, 3);
    EXPECT_EQ(read.title, "");
    EXPECT_EQ(read.dataAsString(), "navigation state");
}

TEST_F(ItemUserData, otherItemsKeepTheirResumePointInUserDataOnly)
{
    Zida::Bookmark resume(95, 2);
    resume.title = "Track 2";
    item->setResumeBookmark(resume);

    // -1 in the column means that the row holds no resume point; it differs from the 0 that
    // ResumeColumns starts with.
    EXPECT_EQ(resumeColumns(manager, item->id).position, -1);
    EXPECT_NE(storedUserData(name("ResumeBookmark")), "");
    EXPECT_EQ(item->getResumeBookmark(), resume);
    // Saving a resume point is not published as a change of the item.
    EXPECT_TRUE(changes.empty());
}

TEST_F(ItemUserData, anAudioResumePointBeyondTheLastChapterStartsFromTheTop)
{
    auto album = storedItem(ContentItem::AudioCollection, "album.zip");
    for (int i = 0; i < 10; ++i)
        album->chapters.append(std::make_unique<Zida::ContentChapter>(album.get(), "T", 60, 0, 0, ""));
    // Chapters count from 1, so 10 is the last of the ten and still valid.
    Zida::Bookmark last(300, 10);
    last.setDataFromString("state");
    album->setResumeBookmark(last);
    EXPECT_EQ(album->getResumeBookmark(), last);

    // Chapter 11 of 10 can't be resumed. Position, chapter and data are reset together, since they
    // describe one place, but the title survives.
    Zida::Bookmark beyond(300, 11);
    beyond.title = "kept";
    beyond.setDataFromString("state");
    album->setResumeBookmark(beyond);
    const Zida::Bookmark read = album->getResumeBookmark();
    EXPECT_EQ(read.position, 0);
    EXPECT_EQ(read.chapter, 0);
    EXPECT_EQ(read.dataAsString(), "");
    EXPECT_EQ(read.title, "kept");
}

TEST_F(ItemUserData, withoutRowTheResumePointIsTheDefault)
{
    ContentItem unstored(&manager);
    // Without a row the resume point is dropped silently, and reading gives a default bookmark.
    unstored.setResumeBookmark(Zida::Bookmark(10, 1));
    EXPECT_EQ(unstored.getResumeBookmark(), Zida::Bookmark());
}

// --- sharing -------------------------------------------------------------------------

TEST_F(ItemUserData, shareInformationCarriesTheRatingCutToAnInteger)
{
    VornTest::ServiceStandIn standIn;
    signInTo(standIn);
    item->ProjectId = 815;
    item->DBinsert();
    // 4.9 tells cutting from rounding: the request and the text carry 4, where rounding would give
    // 5.
    item->setUserRating(4.9);

    // The caller owns the returned object, hence the unique_ptr.
    std::unique_ptr<Zida::ShareInformation> share(item->getShareInformation());
    ASSERT_TRUE(share);
    EXPECT_EQ(share->url, standIn.rootURL() + "titles/815");
    EXPECT_EQ(share->defaultText, "I rated this 4 stars");
    EXPECT_NE(standIn.lastRequest().target.find("rating=4"), std::string::npos);
}

TEST_F(ItemUserData, noShareRequestWithoutProjectOrCredentials)
{
    VornTest::ServiceStandIn standIn;
    signInTo(standIn);
    // Signed in but without a project id: null comes back before a request is made.
    EXPECT_EQ(item->getShareInformation(), nullptr);
    EXPECT_TRUE(standIn.requests().empty());

    signOut();
    // Empties the log so that the second check counts just what follows. Now the project id is
    // there and the credentials are missing.
    standIn.clearLog();
    item->ProjectId = 815;
    EXPECT_EQ(item->getShareInformation(), nullptr);
    EXPECT_TRUE(standIn.requests().empty());
}

TEST_F(ItemUserData, shareRequestFailuresReachTheCaller)
{
    VornTest::ServiceStandIn standIn;
    signInTo(standIn);
    item->ProjectId = 815;
    standIn.failOperation("share_info", VornTest::ServiceStandIn::serviceError(500, "Sharing is down"));
    // A failing service raises an exception, unlike the null that stands for nothing to share. The
    // unique_ptr would free the result if the call did return.
    EXPECT_THROW(std::unique_ptr<Zida::ShareInformation>(item->getShareInformation()), Poco::Exception);
}

} // namespace
