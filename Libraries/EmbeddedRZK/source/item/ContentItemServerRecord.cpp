/*
 * Fills a catalogue item from one record of the content service and stores the item with its
 * chapters. Construction and updateWithServerData share two steps: readServerRecord converts the
 * record into the item's fields, then writeServerRecord writes the rows. What has to reach the
 * second step without being a field of the item, such as the auto-update flag and the chapters,
 * travels in a ServerRecordRows. A value that is missing or of the wrong kind throws during the
 * first step, before the record's rows are written.
 */
#include "item/ContentItem.h"

#include "item/CatalogueStatement.h"
#include "item/ChapterRowBatch.h"
#include "item/DeferredRemovals.h"
#include "manager/ContentManager.h"
#include "manager/Preferences.h"
#include "net/ISO8601.h"
#include "net/ServiceContentRecord.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Object.h>
#include <Poco/NumberParser.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace Zida {

using CatalogueStatement::execute;

namespace {

using Shape = ServiceContentRecord::Shape;

// A value the record must hold: missing or null fails with a conversion error.
const Poco::Dynamic::Var& required(const Poco::Dynamic::Var& value, const char* key)
{
    if (value.isEmpty())
        throw Poco::BadCastException(std::string("Content record without \"") + key + "\"");
    return value;
}

// Presence is checked before Poco converts, so a missing value is reported by its key. The
// conversion is by value, not by stored kind: the text "12" passes as the number 12.
template <typename T>
T requiredValue(const Poco::Dynamic::Var& value, const char* key)
{
    return required(value, key).convert<T>();
}

// A list the record must hold: missing fails with a null-pointer error,
// another kind of value with a bad-cast one.
const std::vector<ServiceContentRecord::Element>& requiredList(const ServiceContentRecord::List& list, const char* key)
{
    if (list.shape == Shape::Missing)
        throw Poco::NullPointerException(std::string("Content record without \"") + key + "\"");
    if (list.shape == Shape::Other)
        throw Poco::BadCastException(std::string("Content record with \"") + key + "\" not a list");
    return list.elements;
}

const ServiceContentRecord::Element& elementObject(const ServiceContentRecord::Element& element)
{
    if (!element.isObject)
        throw Poco::BadCastException("Content record list element is not an object");
    return element;
}

// ISO 8601 text converted to UTC, or a number of microseconds since the epoch.
Poco::Timestamp requiredDate(const Poco::Dynamic::Var& value, const char* key)
{
    // Called for its exception alone, so that a missing date is reported by its key rather than by
    // a failing conversion below.
    required(value, key);
    if (!value.isString())
        return Poco::Timestamp(value.convert<Poco::Int64>());
    return ISO8601::parse(value.extract<std::string>());
}

// The comma counts as a thousands separator, so "2,014" gives 2014. Text that is not a whole
// number, such as "2014-05", gives 0 instead of failing the record.
int parseYear(const std::string& text)
{
    int year = 0;
    return Poco::NumberParser::tryParse(text, year, ',') ? year : 0;
}

} // namespace

ContentItem::ContentItem(ContentManager* owner, ContentType type, const Poco::JSON::Object& record)
    : ContentItem(owner, type, ServiceContentRecord::fromObject(record))
{
}

// The item is CloudOnly by the time it is written, so queueForUpdate finds no local copy to remove
// and no DeferredRemovals is needed. With a batch given, the chapter rows are added to it and
// flushing is the caller's task.
ContentItem::ContentItem(
    ContentManager* owner, ContentType type, const ServiceContentRecord& record, ChapterRowBatch* chapters)
    : manager(owner)
{
    init();
    writeServerRecord(readNewServerRecord(type, record), nullptr, chapters);
}

// Sets the identity that an update leaves alone. Type must be set before readServerRecord runs,
// which chooses the credit to look for by it.
ContentItem::ServerRecordRows ContentItem::readNewServerRecord(ContentType type, const ServiceContentRecord& record)
{
    ContentId = requiredValue<std::string>(record.LongProjectID, "LongProjectID");
    if (ContentId.empty())
        throw Poco::DataFormatException("Content record with an empty \"LongProjectID\"");
    Type = type;
    StorageStatus = CloudOnly;
    return readServerRecord(record);
}

void ContentItem::updateWithServerData(const Poco::JSON::Object& record)
{
    updateWithServerData(ServiceContentRecord::fromObject(record));
}

void ContentItem::updateWithServerData(const ServiceContentRecord& record)
{
    writeServerRecord(readServerRecord(record), nullptr);
}

void ContentItem::updateWithServerData(const ServiceContentRecord& record, DeferredRemovals& afterCommit)
{
    writeServerRecord(readServerRecord(record), &afterCommit);
}

ContentItem::ServerRecordRows ContentItem::readServerRecord(const ServiceContentRecord& record)
{
    ServerRecordRows rows;
    Visibility = Shown;
    // Converted as a signed number and then recast: -1 is accepted and becomes
    // 18446744073709551615.
    ProjectId = static_cast<std::uint64_t>(requiredValue<Poco::Int64>(record.ProjectID, "ProjectID"));
    ShopId = requiredValue<Poco::Int64>(record.ShopID, "ShopID");
    // The flag can set Protected but not clear it: a record with false leaves an earlier true in
    // place.
    if (requiredValue<bool>(record.DRM, "DRM"))
        Protected = true;
    Title = requiredValue<std::string>(record.Title, "Title");
    OrderDate = requiredDate(record.OrderDate, "OrderDate");
    ReleaseDate = requiredDate(record.ReleaseDate, "ReleaseDate");
    modifiedDate = requiredDate(record.ContentModifiedDate, "ContentModifiedDate");
    ThumbURL = requiredValue<std::string>(record.PictureURL, "PictureURL");
    Summary = requiredValue<std::string>(record.Description, "Description");
    // The low 32 bits decide: 1 and -1 both give true, 0 gives false.
    rows.autoUpdate = static_cast<std::uint32_t>(requiredValue<Poco::Int64>(record.AutoUpdate, "AutoUpdate")) != 0;

    // Three cases: an object makes the record tagged, a missing value is allowed and makes it
    // untagged, and anything else fails.
    if (record.Tagging == Shape::Other)
        throw Poco::BadCastException("Content record with \"Tagging\" not an object");
    rows.tagged = record.Tagging == Shape::Container;
    if (rows.tagged) {
        Year = parseYear(requiredValue<std::string>(record.Year, "Year"));
        const char* const wanted = isContentTypeVideo(Type) ? "Directors" : "Author";
        // The first entry of the wanted type wins and the ones after it are not looked at. Without
        // a match, Director keeps the value it had.
        for (const auto& element : requiredList(record.Entries, "Entries")) {
            const ServiceContentRecord::Element& entry = elementObject(element);
            if (requiredValue<std::string>(entry.first, "Type") == wanted) {
                Director = requiredValue<std::string>(entry.second, "Name");
                break;
            }
        }
    }

    // Built aside and moved in when complete, so an element that fails to convert leaves the
    // item's previous categories whole.
    std::vector<std::uint32_t> categories;
    for (const auto& category : requiredList(record.Categories, "Categories"))
        categories.push_back(requiredValue<std::uint32_t>(elementObject(category).first, "Category"));
    Categories = std::move(categories);

    // An untagged record may come without "ChapterDetails". It returns no chapters, so
    // writeServerRecord leaves a stored item without chapter rows.
    if (!rows.tagged)
        return rows;
    const auto& chapters = requiredList(record.ChapterDetails, "ChapterDetails");
    rows.chapters.reserve(chapters.size());
    for (const auto& element : chapters) {
        const ServiceContentRecord::Element& chapter = elementObject(element);
        std::string name = requiredValue<std::string>(chapter.first, "Name");
        rows.chapters.emplace_back(std::move(name), requiredValue<Poco::Int64>(chapter.second, "Runtime"));
    }
    return rows;
}

void ContentItem::writeServerRecord(ServerRecordRows rows, DeferredRemovals* afterCommit, ChapterRowBatch* chapters)
{
    if (rows.autoUpdate && manager->preferences()->readInt("DisableAutoUpdate") == 0) {
        // The lambda captures nothing and works on the item it is handed: a deferred change runs
        // later, on an item looked up again by its content id.
        if (afterCommit)
            afterCommit->change(*this, [](ContentItem& item, DeferredRemovals& removals) {
                item.queueForUpdate(&removals);
            });
        else
            queueForUpdate(nullptr);
    }

    // A new item has no chapter rows yet; a stored one loses its old ones.
    const bool stored = id != 0;
    DBinsert();
    // Read after DBinsert, because a new item has no row id before it, while the test for a stored
    // item has to come before it.
    const Poco::Int64 rowId = id;
    if (stored)
        execute(*manager, "DELETE FROM ItemChapters WHERE item=?", rowId);
    // The old rows are gone by now; deleting them after this point could take the new ones too.
    if (chapters) {
        chapters->add(rowId, std::move(rows.chapters));
        return;
    }
    ChapterRowBatch own(*manager);
    own.add(rowId, std::move(rows.chapters));
    own.flush();
}

// Reached directly or through a deferred change. A CloudOnly item has no copy to remove and goes
// straight into the queue.
void ContentItem::queueForUpdate(DeferredRemovals* afterCommit)
{
    if (StorageStatus != CloudOnly)
        removeLocalCopy(false, afterCommit);
    setQueuePriority(Queued);
}

} // namespace Zida
