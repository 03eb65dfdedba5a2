/*
 * Sorts items into titled groups in two phases. While items are added, a hash table finds each
 * one's group by folded key; finish then moves the groups into the sorted map this class derives
 * from and finishes each group. prepare starts a new round, and getList and getTitle see the
 * groups only after finish, since the map is empty until then.
 */
#include "item/GroupedContentItemList.h"

#include "item/ContentCategory.h"
#include "item/ContentItem.h"

#include <Poco/Ascii.h>
#include <Poco/UTF8String.h>

#include <algorithm>
#include <iterator>
#include <vector>

namespace Zida {

const std::string GroupedContentItemList::GROUP_UNKNOWN = "|Unknown|";

namespace {

// The zero byte lies outside the digit and letter ranges, so an empty title ends up in
// GROUP_UNKNOWN.
char firstByteOf(const std::string& text)
{
    return text.empty() ? '\0' : text[0];
}

} // namespace

void GroupedContentItemList::prepare(std::size_t expectedCount, const ContentCategory* preparedCategory)
{
    BaseContentItemList::prepare(expectedCount, preparedCategory);
    clear();
    groupsByFoldedKey.clear();
}

// "7 Days" gives "0-9" and "abc" gives "A". "émile" starts with a byte beyond ASCII even in upper
// case and falls to GROUP_UNKNOWN, while a dotless "ı" becomes a plain "I", which is why such
// titles are converted before the test.
std::string GroupedContentItemList::groupKey(const ContentItem* item) const
{
    std::string key;
    if (!singleGroup && category) {
        if (category->type == ContentCategory::Titles) {
            const std::string& title = item->Title;
            // An ASCII letter's upper case is the ASCII one; any other start
            // takes the whole Unicode conversion.
            const bool ascii = !title.empty() && static_cast<unsigned char>(title[0]) < 0x80;
            const char first = ascii ? Poco::Ascii::toUpper(title[0]) : firstByteOf(Poco::UTF8::toUpper(title));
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
    const std::string key = groupKey(item);
    // The sort key is appended, so the previous item's key has to be cleared first.
    foldedKey.clear();
    appendTextSortKey(foldedKey, key);
    auto known = groupsByFoldedKey.find(foldedKey);
    // The first item's spelling names the group; later spellings with the same folded key join it.
    if (known == groupsByFoldedKey.end())
        known = groupsByFoldedKey.emplace(foldedKey, std::make_pair(key, ContentItemList())).first;
    known->second.second.addItem(item);
}

void GroupedContentItemList::finish()
{
    std::vector<decltype(groupsByFoldedKey)::value_type*> ordered;
    ordered.reserve(groupsByFoldedKey.size());
    for (auto& group : groupsByFoldedKey)
        ordered.push_back(&group);
    // Pointers are sorted so that the groups themselves need not be moved about.
    std::sort(ordered.begin(), ordered.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    for (auto* group : ordered)
        emplace_hint(end(), std::move(group->second.first), std::move(group->second.second));
    groupsByFoldedKey.clear();
    for (auto& group : *this) {
        // The group lists were made without a prepare call, so they get their category here,
        // before they are finished.
        group.second.category = category;
        group.second.finish();
    }
}

// Walks n steps through the map. The pointer holds until prepare clears the groups.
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
