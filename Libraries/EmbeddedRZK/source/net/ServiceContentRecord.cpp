/*
 * Copies the known members of a parsed JSON object into a record and drops the rest. fromObject()
 * walks the object once and asks the slot functions where each key's value belongs; a null slot
 * means the key is not a plain member at that level. Lists go through readList(), and Tagging is
 * opened one level down for the year and two more lists. Shapes record whether a container came or
 * something else, so wrong types do not throw here.
 */
#include "net/ServiceContentRecord.h"

#include <Poco/JSON/Array.h>

#include <string_view>

namespace Zida {

namespace {

// Starts from a fresh list, so a null value leaves the default shape and no elements.
void readList(const Poco::Dynamic::Var& value, ServiceContentRecord::ListKind kind, ServiceContentRecord::List& list)
{
    list = ServiceContentRecord::List();
    if (value.isEmpty())
        return;
    if (value.type() != typeid(Poco::JSON::Array::Ptr)) {
        list.shape = ServiceContentRecord::Shape::Other;
        return;
    }
    list.shape = ServiceContentRecord::Shape::Container;
    for (const Poco::Dynamic::Var& item : *value.extract<Poco::JSON::Array::Ptr>()) {
        // Every item gets an element, even one that is not an object, so positions match those in
        // the JSON array; isObject is set only for real objects.
        ServiceContentRecord::Element& element = list.elements.emplace_back();
        if (item.type() != typeid(Poco::JSON::Object::Ptr))
            continue;
        element.isObject = true;
        for (const auto& [key, member] : *item.extract<Poco::JSON::Object::Ptr>())
            if (Poco::Dynamic::Var* slot = ServiceContentRecord::elementValue(kind, element, key))
                *slot = member;
    }
}

} // namespace

ServiceContentRecord ServiceContentRecord::fromObject(const Poco::JSON::Object& record)
{
    ServiceContentRecord result;
    for (const auto& [key, value] : record) {
        if (Poco::Dynamic::Var* slot = result.recordValue(key)) {
            *slot = value;
        } else if (key == "Categories") {
            readList(value, ListKind::Categories, result.Categories);
        } else if (key == "Tagging") {
            // A null Tagging counts as Missing, while a string or an array counts as Other;
            // neither is opened.
            result.Tagging = value.isEmpty() ? Shape::Missing
                : value.type() == typeid(Poco::JSON::Object::Ptr) ? Shape::Container : Shape::Other;
            if (result.Tagging != Shape::Container)
                continue;
            for (const auto& [taggingKey, member] : *value.extract<Poco::JSON::Object::Ptr>()) {
                if (Poco::Dynamic::Var* taggingSlot = result.taggingValue(taggingKey))
                    *taggingSlot = member;
                else if (taggingKey == "Entries")
                    readList(member, ListKind::Entries, result.Entries);
                else if (taggingKey == "ChapterDetails")
                    readList(member, ListKind::ChapterDetails, result.ChapterDetails);
            }
        }
    }
    return result;
}

// Returns the record's own list, not a copy, so the reference is good only as long as the record.
ServiceContentRecord::List& ServiceContentRecord::list(ListKind kind)
{
    switch (kind) {
    case ListKind::Entries: return Entries;
    case ListKind::ChapterDetails: return ChapterDetails;
    case ListKind::Categories: break;
    }
    return Categories;
}

Poco::Dynamic::Var* ServiceContentRecord::recordValue(const std::string& key)
{
    // Views compare their lengths first: most keys differ in length.
    struct Member {
        std::string_view key;
        Poco::Dynamic::Var ServiceContentRecord::*value;
    };
    // The table holds pointers to members, not to values, so one static copy serves all records:
    // "DRM" leads to the DRM of the record asked.
    static const Member members[] = {{"LongProjectID", &ServiceContentRecord::LongProjectID},
        {"ContentType", &ServiceContentRecord::ContentType}, {"ProjectID", &ServiceContentRecord::ProjectID},
        {"ShopID", &ServiceContentRecord::ShopID}, {"DRM", &ServiceContentRecord::DRM},
        {"Title", &ServiceContentRecord::Title}, {"OrderDate", &ServiceContentRecord::OrderDate},
        {"ReleaseDate", &ServiceContentRecord::ReleaseDate},
        {"ContentModifiedDate", &ServiceContentRecord::ContentModifiedDate},
        {"PictureURL", &ServiceContentRecord::PictureURL}, {"Description", &ServiceContentRecord::Description},
        {"AutoUpdate", &ServiceContentRecord::AutoUpdate}};
    for (const Member& member : members)
        if (key == member.key)
            return &(this->*member.value);
    return nullptr;
}

Poco::Dynamic::Var* ServiceContentRecord::taggingValue(const std::string& key)
{
    return key == "Year" ? &Year : nullptr;
}

Poco::Dynamic::Var* ServiceContentRecord::elementValue(ListKind kind, Element& element, const std::string& key)
{
    // What first and second mean depends on the kind: "Name" is the second value of an entry but
    // the first of a chapter. Categories fill only the first.
    switch (kind) {
    case ListKind::Entries:
        return key == "Type" ? &element.first : key == "Name" ? &element.second : nullptr;
    case ListKind::ChapterDetails:
        return key == "Name" ? &element.first : key == "Runtime" ? &element.second : nullptr;
    case ListKind::Categories:
        break;
    }
    return key == "Category" ? &element.first : nullptr;
}

} // namespace Zida
