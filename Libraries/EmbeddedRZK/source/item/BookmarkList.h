#pragma once

#include "item/Bookmark.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace Zida {

// The user's bookmarks of an item in their stored order, kept in user data
// as an XML text: a "Bookmarks" root with one "Bookmark" element each.
class BookmarkList : public std::vector<Bookmark> {
public:
    // Appends the bookmarks of the XML text; an empty text adds nothing. A
    // text that is not well-formed throws before anything is appended.
    void load(const std::string& text);
    void load(std::istream& in);

    // Declaration, one element per line, LF line ends. Titles and data must
    // be text: UTF-8 without control characters, else it throws.
    void save(std::ostream& out) const;
    std::string toString() const;
};

} // namespace Zida
