/*
 * Collects a category's items in a vector through prepare, addItem and finish, called in that
 * order; until finish has sorted them the items stand in the order they were added.
 */
#include "item/ContentItemList.h"

#include "item/ContentCategory.h"
#include "item/ContentItemCompare.h"

namespace Zida {

void ContentItemList::prepare(std::size_t expectedCount, const ContentCategory* preparedCategory)
{
    BaseContentItemList::prepare(expectedCount, preparedCategory);
    clear();
    if (capacity() < expectedCount)
        reserve(expectedCount);
}

void ContentItemList::addItem(ContentItem* item)
{
    push_back(item);
}

void ContentItemList::finish()
{
    const int type = category ? category->type : ContentCategory::Titles;
    sortContentItems(*this, type);
}

} // namespace Zida
