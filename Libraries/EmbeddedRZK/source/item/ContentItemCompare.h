#pragma once

#include <string>
#include <vector>

namespace Zida {

class ContentItem;

// Texts of the lists compare case-insensitively code point by code point
// (Unicode lower case); a prefix sorts first.
bool textLess(const std::string& a, const std::string& b);

// The text folded once into a byte string whose plain order (std::string's
// compare) is exactly textLess's order: each lower-cased code point as four
// bytes, most significant first. Sorting by these keys costs one fold per
// item instead of one per comparison.
std::string textSortKey(const std::string& text);
// Appends the text's sort key to key.
void appendTextSortKey(std::string& key, const std::string& text);

// Sorts items in the order of a category of the given type: artists by
// artist text, recently used newest first, and then, as in every other
// category, by title. Items equal in all of these may come in any order.
// Gives the order of ContentItemCompare, folding each text only once.
void sortContentItems(std::vector<ContentItem*>& items, int categoryType);

// The order of sortContentItems as a comparison of two items, for callers
// that order or search a few items without building a list.
class ContentItemCompare {
public:
    explicit ContentItemCompare(int categoryType) : categoryType(categoryType) {}
    // True when a comes before b.
    bool operator()(ContentItem* a, ContentItem* b) const;

private:
    int categoryType;
};

// The key order of grouped lists: "0-9", the letters, then "|Unknown|".
struct GroupedContentItemListKeyCompare {
    bool operator()(const std::string& a, const std::string& b) const { return textLess(a, b); }
};

} // namespace Zida
