#pragma once

#include "item/BaseContentItemList.h"
#include "item/ContentItemCompare.h"
#include "item/ContentItemList.h"

#include <map>
#include <string>
#include <unordered_map>

namespace Zida {

// A category's items in groups: by initial ("0-9", "A" to "Z") in the
// titles category, by artist text in the artists category, everything else
// (and every item of a single-group list) in GROUP_UNKNOWN. Each group is
// sorted when finished.
class GroupedContentItemList : public BaseContentItemList,
                               public std::map<std::string, ContentItemList, GroupedContentItemListKeyCompare> {
public:
    // The key of items without a usable key; a marker, not a display text.
    static const std::string GROUP_UNKNOWN;

    explicit GroupedContentItemList(bool singleGroup = false)
        : singleGroup(singleGroup)
    {
    }

    void prepare(std::size_t expectedCount, const ContentCategory* category) override;
    void addItem(ContentItem* item) override;
    void finish() override;
    bool empty() const override { return std::map<std::string, ContentItemList, GroupedContentItemListKeyCompare>::empty(); }

    // The n-th group in key order; null (or an empty title) when n is the
    // number of groups.
    ContentItemList* getList(int n);
    std::string getTitle(int n) const;

private:
    std::string groupKey(const ContentItem* item) const;

    bool singleGroup;
    // The groups made since prepare by their folded key (textSortKey): keys
    // equal there are the ones the map takes for the same, so an item finds
    // its group without comparing texts. Each holds the key of its first
    // item. finish moves them into the map in the folded keys' byte order,
    // which is the map's order, so that thousands of groups (one per artist)
    // go in at the end without a search through the map each. Emptied by
    // prepare and finish.
    std::unordered_map<std::string, std::pair<std::string, ContentItemList>> groupsByFoldedKey;
    std::string foldedKey; // of the item being added, kept for its capacity
};

} // namespace Zida
