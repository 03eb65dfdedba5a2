#pragma once

#include <Poco/Data/LOB.h>

#include <string>

namespace Zida {

// A place in an item: what the user sees (title), where the player was
// (position, chapter) and an opaque block with which the player restores
// its exact state. Copies share the data block until one is given new data.
class Bookmark {
public:
    Bookmark() = default;
    Bookmark(int position, int chapter);
    // Filled from the "bookmark_*" query parameters of the URL.
    explicit Bookmark(const std::string& url);

    // Takes "bookmark_title" ("null" counts as empty), "bookmark_data" and,
    // when it is a number, "bookmark_position" from the URL's query.
    void parseURL(const std::string& url);

    // The data becomes a new buffer holding the text's bytes.
    void setDataFromString(const std::string& text);
    std::string dataAsString() const;

    std::string title;
    int position = 0;
    int chapter = 0;
    Poco::Data::BLOB data;
};

bool operator==(const Bookmark& a, const Bookmark& b);

} // namespace Zida
