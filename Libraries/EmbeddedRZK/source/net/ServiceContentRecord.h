#pragma once

#include <Poco/Dynamic/Var.h>
#include <Poco/JSON/Object.h>

#include <string>
#include <vector>

namespace Zida {

// One record of the service's "content" answer: the values a catalogue item
// takes from it, each as the JSON parser handed it over (empty when the key
// is missing or null), so that reading them converts exactly as reading the
// parsed JSON object does. Made while a page is parsed, without the JSON
// tree, or from an object already parsed.
struct ServiceContentRecord {
    // How a member that must be an object or an array was given.
    enum class Shape { Missing, Container, Other };

    // An element of a list: its values of interest.
    struct Element {
        bool isObject = false;
        Poco::Dynamic::Var first;  // "Type", "Name" or "Category"
        Poco::Dynamic::Var second; // "Name", "Runtime"
    };

    // A member that must be an array of objects.
    struct List {
        Shape shape = Shape::Missing;
        std::vector<Element> elements;
    };

    bool isObject = true; // false for a page element that is no object

    Poco::Dynamic::Var LongProjectID;
    Poco::Dynamic::Var ContentType;
    Poco::Dynamic::Var ProjectID;
    Poco::Dynamic::Var ShopID;
    Poco::Dynamic::Var DRM;
    Poco::Dynamic::Var Title;
    Poco::Dynamic::Var OrderDate;
    Poco::Dynamic::Var ReleaseDate;
    Poco::Dynamic::Var ContentModifiedDate;
    Poco::Dynamic::Var PictureURL;
    Poco::Dynamic::Var Description;
    Poco::Dynamic::Var AutoUpdate;

    Shape Tagging = Shape::Missing;
    Poco::Dynamic::Var Year;  // of "Tagging"
    List Entries;             // of "Tagging": "Type" and "Name"
    List ChapterDetails;      // of "Tagging": "Name" and "Runtime"
    List Categories;          // "Category"

    // The record's values from a parsed object.
    static ServiceContentRecord fromObject(const Poco::JSON::Object& record);

    enum class ListKind { Entries, ChapterDetails, Categories };
    List& list(ListKind kind);

    // Where the value of a member of the record, of its "Tagging" or of an
    // element of one of its lists goes; null for members nobody reads.
    Poco::Dynamic::Var* recordValue(const std::string& key);
    Poco::Dynamic::Var* taggingValue(const std::string& key);
    static Poco::Dynamic::Var* elementValue(ListKind kind, Element& element, const std::string& key);
};

} // namespace Zida
