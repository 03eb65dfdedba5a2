/*
 * Keeps what belongs to the user rather than to the catalogue: rating, feedback choice,
 * visibility, last access and bookmarks. Values are stored as text under a key, and the typed
 * readers turn text they cannot parse into zero, so callers cannot tell that from a stored zero.
 * The resume position of a DVDVideo item is the exception: it lives in columns of the item's own
 * row. updateFromCloudData copies visibility and last access from the user data into the item and
 * stores it.
 */
#include "item/ContentItem.h"

#include "item/Bookmark.h"
#include "item/BookmarkList.h"
#include "item/BookmarkTypeHandler.h"
#include "manager/ContentManager.h"
#include "manager/UserData.h"
#include "net/ContentHelperSOAP.h"
#include "net/ISO8601.h"
#include "net/ShareInformation.h"

#include <Poco/Data/Session.h>
#include <Poco/Data/Statement.h>
#include <Poco/NumberFormatter.h>
#include <Poco/NumberParser.h>

#include <memory>

using namespace Poco::Data::Keywords;

namespace Zida {

namespace {

const std::string KEY_RATING = "rating";
const std::string KEY_IGNORE_FEEDBACK = "ignore_feedback";
const std::string KEY_RESUME_BOOKMARK = "ResumeBookmark";
const std::string KEY_BOOKMARKS = "bookmarks";

} // namespace

// Commas are skipped as thousands separators: "1,000" reads as 1000, "abc" as 0.
int ContentItem::readUserDataInt(const std::string& key) const
{
    int value = 0;
    return Poco::NumberParser::tryParse(readUserData(key), value, ',') ? value : 0;
}

// Time zero stands for "no date"; updateFromCloudData relies on that to ignore it.
Poco::Timestamp ContentItem::readUserDataDate(const std::string& key) const
{
    Poco::Timestamp time;
    return ISO8601::tryParse(readUserData(key), time) ? time : Poco::Timestamp(0);
}

bool ContentItem::updateFromCloudData()
{
    // A value this version does not know shows the item rather than
    // storing a state nothing else understands.
    const int stored = readUserDataInt("Visibility");
    // The type is written "enum Visibility" because the member of the same name hides it.
    const enum Visibility current = stored >= Shown && stored <= Expired ? static_cast<enum Visibility>(stored) : Shown;
    // exchange stores the new value and returns the old one, so one step both updates and
    // compares.
    bool changed = Visibility.exchange(current) != current;

    const Poco::Timestamp lastAccess = readUserDataDate("LastAccess");
    // resolution() is one second in microseconds, so the zero of an unreadable date is skipped. A
    // usable date counts as a change even when it equals the present one.
    if (lastAccess.epochMicroseconds() >= Poco::Timestamp::resolution()) {
        LastAccessDate = lastAccess;
        changed = true;
    }
    DBinsert();
    if (changed)
        notifyChange(ContentItemChange::Changed, std::string());
    return changed;
}

bool ContentItem::readUserDataBool(const std::string& key) const
{
    return readUserDataInt(key) != 0;
}

// The point is the decimal separator and the comma groups thousands: "1,234.5" reads as 1234.5.
double ContentItem::readUserDataFloat(const std::string& key) const
{
    double value = 0.0;
    return Poco::NumberParser::tryParseFloat(readUserData(key), value, '.', ',') ? value : 0.0;
}

void ContentItem::writeUserDataBool(const std::string& key, bool value) const
{
    writeUserDataInt(key, value ? 1 : 0);
}

void ContentItem::writeUserDataFloat(const std::string& key, double value) const
{
    writeUserData(key, Poco::NumberFormatter::format(value));
}

void ContentItem::setUserRating(double rating)
{
    writeUserDataFloat(KEY_RATING, rating);
}

double ContentItem::getUserRating() const
{
    return readUserDataFloat(KEY_RATING);
}

void ContentItem::setUserFeedbackIgnore(bool ignore)
{
    writeUserDataBool(KEY_IGNORE_FEEDBACK, ignore);
}

// An item without a row, or without a saved position, gives a default bookmark.
Bookmark ContentItem::getResumeBookmark() const
{
    Bookmark bookmark;
    if (id == 0)
        return bookmark;
    if (Type == DVDVideo) {
        // useRef binds this local by reference; it stays valid because "now" runs the statement at
        // once.
        const Poco::Int64 rowId = id;
        // Declared before the session, so the lock is released after the session has gone.
        Poco::Mutex::ScopedLock lock(manager->databaseLock());
        Poco::Data::Session session(manager->getSession());
        session << "SELECT ResumePosition, ResumeChapter, ResumeData FROM Items WHERE id=?", into(bookmark),
            useRef(rowId), now;
        return bookmark;
    }
    const std::string text = readUserData(KEY_RESUME_BOOKMARK);
    if (text.empty())
        return bookmark;
    // setResumeBookmark writes a list of one entry, so the front is the resume position.
    BookmarkList list;
    list.load(text);
    if (!list.empty())
        bookmark = list.front();
    // A chapter the collection no longer has starts playback from the top.
    if (Type == AudioCollection && bookmark.chapter > static_cast<int>(chapters.size())) {
        // With 10 chapters, chapter 10 is kept and 11 ends up here. Position, chapter and data are
        // reset together, as they describe one place.
        bookmark.position = 0;
        bookmark.chapter = 0;
        bookmark.data = Poco::Data::BLOB();
    }
    return bookmark;
}

void ContentItem::setResumeBookmark(const Bookmark& bookmark)
{
    if (id == 0)
        return;
    if (Type == DVDVideo) {
        // use() does not take a const object, hence the copy.
        Bookmark stored(bookmark);
        Poco::Int64 rowId = id;
        Poco::Mutex::ScopedLock lock(manager->databaseLock());
        Poco::Data::Session session(manager->getSession());
        // The one bound bookmark fills the first three placeholders, so the column order has to
        // agree with its type handler.
        session << "UPDATE Items SET ResumePosition=?, ResumeChapter=?, ResumeData=? WHERE id=?", use(stored),
            use(rowId), now;
        return;
    }
    BookmarkList list;
    list.push_back(bookmark);
    writeUserData(KEY_RESUME_BOOKMARK, list.toString());
}

void ContentItem::saveBookmarks(const BookmarkList& bookmarks)
{
    writeUserData(KEY_BOOKMARKS, bookmarks.toString());
}

void ContentItem::loadBookmarks(BookmarkList& bookmarks) const
{
    bookmarks.load(readUserData(KEY_BOOKMARKS));
}

// Gives null for an item without a project or when no helper can be had. The rating is cut to a
// whole number: 4.7 is passed as 4.
ShareInformation* ContentItem::getShareInformation() const
{
    if (ProjectId == 0)
        return nullptr;
    std::unique_ptr<ContentHelperSOAP> client(manager->createContentHelper(ContentManager::LoginRequired));
    if (!client)
        return nullptr;
    return client->GetShareInformation(ContentHelperSOAP::ShareSocial, static_cast<unsigned long>(ProjectId),
        ServerXML, static_cast<int>(getUserRating()));
}

} // namespace Zida
