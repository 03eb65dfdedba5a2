#include "item/GroupedContentItemList.h"

#include "item/ContentCategory.h"
#include "item/ContentItem.h"

#include <Poco/UTF8String.h>

#include <iterator>

namespace Zida {

const std::string GroupedContentItemList::GROUP_UNKNOWN = "|Unknown|";

void GroupedContentItemList::prepare(std::size_t expectedCount, const ContentCategory* preparedCategory)
{
    BaseContentItemList::prepare(expectedCount, preparedCategory);
    clear();
}

std::string GroupedContentItemList::groupKey(const ContentItem* item) const
{
    std::string key;
    if (!singleGroup && category) {
        if (category->type == ContentCategory::Titles) {
            const std::string upper = Poco::UTF8::toUpper(item->Title);
            const char first = upper.empty() ? '\0' : upper[0];
            if (first >= '0' && first <= '9')
                key = "0-9";
            else if (first >= 'A' && first <= 'Z')
                key = std::string(1, first);
        } else if (category->type == ContentCategory::Artists) {
            key = item->Director;
        }
    }
    return key.empty() ? GROUP_UNKNOWN : key;
}

void GroupedContentItemList::addItem(ContentItem* item)
{
    (*this)[groupKey(item)].addItem(item);
}

void GroupedContentItemList::finish()
{
    for (auto& group : *this) {
        group.second.category = category;
        group.second.finish();
    }
}

ContentItemList* GroupedContentItemList::getList(int n)
{
    if (n < 0 || static_cast<std::size_t>(n) >= size())
        return nullptr;
    return &std::next(begin(), n)->second;
}

std::string GroupedContentItemList::getTitle(int n) const
{
    if (n < 0 || static_cast<std::size_t>(n) >= size())
        return std::string();
    return std::next(begin(), n)->first;
}

} // namespace Zida
