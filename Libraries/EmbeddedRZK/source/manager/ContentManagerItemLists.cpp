#include "manager/ContentManager.h"

#include "item/BaseContentItemList.h"
#include "item/ContentItem.h"

#include <Poco/UTF8String.h>

#include <algorithm>

namespace Zida {

namespace {

bool belongsTo(const ContentItem& item, const ContentCategory* category)
{
    if (!category)
        return true;
    switch (category->type) {
    case ContentCategory::ShopCategory:
        return item.isInCategory(static_cast<std::uint32_t>(category->cloudId));
    case ContentCategory::Disc:
        return item.StorageStatus == ContentItem::RemovableMedia;
    case ContentCategory::Shop:
        return item.ShopId == category->cloudId;
    default:
        return true;
    }
}

bool passesFilter(const ContentItem& item, ContentManager::Filter filter)
{
    if (filter == ContentManager::FilterNotCloudOnly && item.StorageStatus == ContentItem::CloudOnly)
        return false;
    return filter == ContentManager::FilterAll || item.Visibility == ContentItem::Shown;
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether the text holds lowerSearch (lower case already), ignoring case.
// Texts of plain ASCII, which most descriptions are, are compared as they
// stand, so a search over thousands of long descriptions allocates nothing;
// any other text is lowered as a whole first.
bool containsIgnoringCase(const std::string& text, const std::string& lowerSearch)
{
    const bool ascii = std::all_of(text.begin(), text.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii)
        return Poco::UTF8::toLower(text).find(lowerSearch) != std::string::npos;
    return std::search(text.begin(), text.end(), lowerSearch.begin(), lowerSearch.end(),
                       [](char a, char b) { return asciiLower(a) == b; }) != text.end();
}

// lowerSearch is already lower case.
bool matchesSearch(const ContentItem& item, const std::string& lowerSearch)
{
    if (lowerSearch.empty())
        return true;
    const auto contains = [&lowerSearch](const std::string& text) { return containsIgnoringCase(text, lowerSearch); };
    for (const LockedValue<std::string>* text : {&item.Title, &item.Director, &item.Summary}) {
        if (text->with(contains))
            return true;
    }
    return false;
}

bool passesFlags(const ContentItem& item, int flags)
{
    const ContentItem::ContentType type = item.Type;
    if ((flags & ContentManager::ListVideoOnly) && type != ContentItem::VideoArchive && type != ContentItem::DVDVideo)
        return false;
    if ((flags & ContentManager::ListPlayableOnly) && type != ContentItem::VideoArchive
        && type != ContentItem::AudioCollection && type != ContentItem::DVDVideo)
        return false;
    return true;
}

} // namespace

void ContentManager::setFilter(Filter filter)
{
    if (_filter.exchange(filter) == filter)
        return;
    notifyItemChange(nullptr, ContentItemChange::ListReset, std::string());
}

bool ContentManager::hasItems() const
{
    Poco::RWLock::ScopedReadLock lock(_itemsLock);
    return !_items.empty();
}

int ContentManager::getItemList(const std::string& searchText, int flags, BaseContentItemList& list) const
{
    return getItemList(searchText, std::string(), flags, list);
}

int ContentManager::getItemList(const std::string& searchText, const std::string& categoryPath, int flags,
                                BaseContentItemList& list) const
{
    if (_status == Initialising)
        return ListNoItems;
    // Dropping the items that failed their storage check changes the map,
    // not the request: it is this list's first step.
    const_cast<ContentManager*>(this)->clean();

    // Held for the whole request: the list keeps the node, and a rebuild
    // of the tree on another thread must not move it meanwhile.
    Poco::Mutex::ScopedLock categoriesLock(_categoriesLock);
    const ContentCategory* category = _rootCategory.findByPath(categoryPath);
    {
        Poco::RWLock::ScopedReadLock lock(_itemsLock);
        list.prepare(_items.size(), category);
    }
    const bool shopView =
        category && (category->type == ContentCategory::Shop || category->type == ContentCategory::ShopCategory);
    const int fallback = shopView ? ListShopCategoryEmpty : ListNoCategoryMatch;
    if (category && category->type == ContentCategory::Categories)
        return ListShopCategoryEmpty;

    const std::string lowerSearch = Poco::UTF8::toLower(searchText);
    const Filter filter = (flags & ListAllItems) ? FilterAll : _filter.load();

    Poco::RWLock::ScopedReadLock lock(_itemsLock);
    for (const auto& entry : _items) {
        const ContentItem& item = *entry.second;
        if (belongsTo(item, category) && passesFilter(item, filter) && matchesSearch(item, lowerSearch)
            && passesFlags(item, flags))
            list.addItem(entry.second);
    }
    list.finish();
    if (!list.empty())
        return ListFilled;
    if (!_items.empty())
        return searchText.empty() ? fallback : ListNoSearchMatch;
    return _cloudStatus == CloudAvailable ? ListNoItems : ListNoItemsCloudUnavailable;
}

} // namespace Zida
