#pragma once

#include <string>

namespace Zida {

class ContentItem;

// Texts of the lists compare case-insensitively code point by code point
// (Unicode lower case); a prefix sorts first.
bool textLess(const std::string& a, const std::string& b);

// The order of items in a category of the given type: artists by artist
// text, recently used newest first, and then, as in every other category,
// by title. Items equal in all of these may come in any order.
class ContentItemCompare {
public:
    explicit ContentItemCompare(int categoryType)
        : categoryType(categoryType)
    {
    }

    bool operator()(const ContentItem* a, const ContentItem* b) const;

private:
    int categoryType;
};

// The key order of grouped lists: "0-9", the letters, then "|Unknown|".
struct GroupedContentItemListKeyCompare {
    bool operator()(const std::string& a, const std::string& b) const { return textLess(a, b); }
};

} // namespace Zida
