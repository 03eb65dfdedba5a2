/*
 * Flattens grouped items into one run of pairs. prepare creates a temporary
 * GroupedContentItemList, addItem passes items to it, and finish copies its groups out in order
 * and drops it, so the calls must come in that order.
 */
#include "item/SectionedContentItemList.h"

#include "item/ContentCategory.h"
#include "item/GroupedContentItemList.h"

namespace Zida {

// Defined here, where GroupedContentItemList is complete, as the unique_ptr needs to delete it.
SectionedContentItemList::SectionedContentItemList() = default;
SectionedContentItemList::~SectionedContentItemList() = default;

void SectionedContentItemList::prepare(std::size_t expectedCount, const ContentCategory* preparedCategory)
{
    BaseContentItemList::prepare(expectedCount, preparedCategory);
    clear();
    reserve(expectedCount);
    if (preparedCategory && preparedCategory->type != ContentCategory::Titles
        && preparedCategory->type != ContentCategory::Artists)
        sectionMode = NoSections;
    grouped = std::make_unique<GroupedContentItemList>(sectionMode == NoSections);
    grouped->prepare(expectedCount, preparedCategory);
}

void SectionedContentItemList::addItem(ContentItem* item)
{
    grouped->addItem(item);
}

void SectionedContentItemList::finish()
{
    grouped->finish();
    for (const auto& group : *grouped) {
        if (sectionMode == HeadingEntries)
            emplace_back(group.first, nullptr);
        bool first = true;
        for (ContentItem* item : group.second) {
            // Group "A" with two items gives ("A", first), ("", second) with TitleOnFirstItem;
            // HeadingEntries gives ("A", null) and then both items with empty titles.
            emplace_back(first && sectionMode == TitleOnFirstItem ? group.first : std::string(), item);
            first = false;
        }
    }
    grouped.reset();
}

// Searches from the front; a null item matches the first heading pair, if there is one.
SectionedContentItemList::const_iterator SectionedContentItemList::find(const ContentItem* item) const
{
    for (auto entry = begin(); entry != end(); ++entry)
        if (entry->second == item)
            return entry;
    return end();
}

} // namespace Zida
