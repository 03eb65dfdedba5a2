#include "item/ContentItem.h"

#include "item/CatalogueStatement.h"
#include "manager/ContentManager.h"
#include "manager/Preferences.h"
#include "net/ISO8601.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>
#include <Poco/NumberParser.h>

namespace Zida {

using CatalogueStatement::execute;

namespace {

// A key the record must hold: missing or null fails with a conversion error.
Poco::Dynamic::Var required(const Poco::JSON::Object& record, const std::string& key)
{
    const Poco::Dynamic::Var value = record.get(key);
    if (value.isEmpty())
        throw Poco::BadCastException("Content record without \"" + key + "\"");
    return value;
}

template <typename T>
T requiredValue(const Poco::JSON::Object& record, const std::string& key)
{
    return required(record, key).convert<T>();
}

// An array the record must hold: missing fails with a null-pointer error.
Poco::JSON::Array::Ptr requiredArray(const Poco::JSON::Object& record, const std::string& key)
{
    const Poco::Dynamic::Var value = record.get(key);
    if (value.isEmpty())
        throw Poco::NullPointerException("Content record without \"" + key + "\"");
    return value.extract<Poco::JSON::Array::Ptr>();
}

Poco::JSON::Object::Ptr elementObject(const Poco::JSON::Array& array, unsigned index)
{
    const Poco::JSON::Object::Ptr element = array.getObject(index);
    if (!element)
        throw Poco::BadCastException("Content record list element is not an object");
    return element;
}

// ISO 8601 text converted to UTC, or a number of microseconds since the epoch.
Poco::Timestamp requiredDate(const Poco::JSON::Object& record, const std::string& key)
{
    const Poco::Dynamic::Var value = required(record, key);
    if (!value.isString())
        return Poco::Timestamp(value.convert<Poco::Int64>());
    return ISO8601::parse(value.extract<std::string>());
}

int parseYear(const std::string& text)
{
    int year = 0;
    return Poco::NumberParser::tryParse(text, year, ',') ? year : 0;
}

} // namespace

ContentItem::ContentItem(ContentManager* owner, ContentType type, const Poco::JSON::Object& record)
    : manager(owner)
{
    init();
    ContentId = requiredValue<std::string>(record, "LongProjectID");
    if (ContentId.empty())
        throw Poco::DataFormatException("Content record with an empty \"LongProjectID\"");
    Type = type;
    StorageStatus = CloudOnly;
    updateWithServerData(record);
}

void ContentItem::updateWithServerData(const Poco::JSON::Object& record)
{
    Visibility = Shown;
    ProjectId = static_cast<std::uint64_t>(requiredValue<Poco::Int64>(record, "ProjectID"));
    ShopId = requiredValue<Poco::Int64>(record, "ShopID");
    if (requiredValue<bool>(record, "DRM"))
        Protected = true;
    Title = requiredValue<std::string>(record, "Title");
    OrderDate = requiredDate(record, "OrderDate");
    ReleaseDate = requiredDate(record, "ReleaseDate");
    modifiedDate = requiredDate(record, "ContentModifiedDate");
    ThumbURL = requiredValue<std::string>(record, "PictureURL");
    Summary = requiredValue<std::string>(record, "Description");

    const auto autoUpdate = static_cast<std::uint32_t>(requiredValue<Poco::Int64>(record, "AutoUpdate"));
    if (autoUpdate != 0 && manager->preferences()->readInt("DisableAutoUpdate") == 0) {
        if (StorageStatus != CloudOnly)
            remove(false);
        setQueuePriority(Queued);
    }

    const Poco::Dynamic::Var taggingValue = record.get("Tagging");
    Poco::JSON::Object::Ptr tagging;
    if (!taggingValue.isEmpty()) {
        tagging = taggingValue.extract<Poco::JSON::Object::Ptr>();
        Year = parseYear(requiredValue<std::string>(*tagging, "Year"));
        const std::string wanted = isContentTypeVideo(Type) ? "Directors" : "Author";
        const Poco::JSON::Array::Ptr entries = requiredArray(*tagging, "Entries");
        for (unsigned i = 0; i < entries->size(); ++i) {
            const Poco::JSON::Object::Ptr entry = elementObject(*entries, i);
            if (requiredValue<std::string>(*entry, "Type") == wanted) {
                Director = requiredValue<std::string>(*entry, "Name");
                break;
            }
        }
    }

    const Poco::JSON::Array::Ptr categories = requiredArray(record, "Categories");
    Categories.clear();
    for (unsigned i = 0; i < categories->size(); ++i)
        Categories.push_back(requiredValue<std::uint32_t>(*elementObject(*categories, i), "Category"));

    DBinsert();
    const Poco::Int64 rowId = id;
    if (id != 0)
        execute(*manager, "DELETE FROM ItemChapters WHERE item=?", rowId);
    if (!tagging)
        return;
    const Poco::JSON::Array::Ptr chapters = requiredArray(*tagging, "ChapterDetails");
    for (unsigned i = 0; i < chapters->size(); ++i) {
        const Poco::JSON::Object::Ptr chapter = elementObject(*chapters, i);
        const std::string name = requiredValue<std::string>(*chapter, "Name");
        const Poco::Int64 runtime = requiredValue<Poco::Int64>(*chapter, "Runtime");
        execute(*manager, "INSERT INTO ItemChapters (item,title,runtime) VALUES(?,?,?)", rowId, name, runtime);
    }
}

} // namespace Zida
