#pragma once

#include "item/BaseContentItemList.h"

#include <vector>

namespace Zida {

// A plain list of a category's items, sorted when finished.
class ContentItemList : public BaseContentItemList, public std::vector<ContentItem*> {
public:
    // Empties the list and reserves room for the expected count.
    void prepare(std::size_t expectedCount, const ContentCategory* category) override;
    void addItem(ContentItem* item) override;
    // Sorts in the order of the category's type; by title without category.
    void finish() override;
    bool empty() const override { return std::vector<ContentItem*>::empty(); }
};

} // namespace Zida
