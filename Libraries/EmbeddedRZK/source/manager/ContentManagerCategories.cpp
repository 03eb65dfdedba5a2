/*
 * Keeps the category tree under _rootCategory in step with the inserted disc and the shops'
 * categories. activateDiscCategory records the disc path and ends in updateCategories, which
 * adjusts the disc node, builds the shop branch aside and then swaps it in and announces the
 * result. _categoriesLock guards both the tree and _discPath. Nodes hold their children by value
 * and point back to their parent, so each change to the tree is followed by relinkChildren before
 * the lock is released.
 */
#include "manager/ContentManager.h"
#include "manager/PublicationHold.h"

#include "item/ContentItem.h"
#include "net/ShopList.h"

#include <Poco/Data/Session.h>
#include <Poco/Data/Statement.h>
#include <Poco/Tuple.h>

#include <algorithm>
#include <vector>

using namespace Poco::Data::Keywords;

namespace Zida {

namespace {

// Children are held by value, so moving a node (a vector growing or an
// insert before it) leaves its children pointing at its old place.
void relinkChildren(ContentCategory& node)
{
    for (ContentCategory& child : node.children) {
        child.parent = &node;
        relinkChildren(child);
    }
}

std::vector<ContentCategory>::iterator findChild(ContentCategory& node, ContentCategory::CategoryType type)
{
    return std::find_if(node.children.begin(), node.children.end(),
                        [type](const ContentCategory& child) { return child.type == type; });
}

void updateDiscNode(ContentCategory& root, bool discActive)
{
    const auto disc = findChild(root, ContentCategory::Disc);
    if (disc == root.children.end() && discActive) {
        auto artists = findChild(root, ContentCategory::Artists);
        // The disc goes right after Artists, or last without it: with Artists at index 1 of three
        // children, the disc becomes index 2 and the old index 2 moves to 3.
        const auto at = artists == root.children.end() ? root.children.end() : artists + 1;
        root.children.insert(at, ContentCategory(&root, ContentCategory::Disc));
    } else if (disc != root.children.end() && !discActive) {
        root.children.erase(disc);
    }
}

} // namespace

void ContentManager::updateCategories()
{
    {
        Poco::Mutex::ScopedLock lock(_categoriesLock);
        updateDiscNode(_rootCategory, !_discPath.empty());
        relinkChildren(_rootCategory);
    }

    // The shop categories are read into a tree of their own first: the
    // database is never asked while the tree's lock is held, and a failed
    // read leaves the categories that are shown now in place.
    ContentCategory categories(&_rootCategory, ContentCategory::Categories);
    Poco::Data::Session session(getSession());
    const ShopList shops(*this, true);
    categories.children.reserve(shops.shops().size());
    // A single shop gets no node of its own; its categories hang directly under the Categories
    // node. With two or more, each shop is a level in between.
    if (shops.shops().size() == 1) {
        addShopCategories(session, shops.shops().front(), categories);
    } else {
        for (const ShopInformation& shop : shops.shops()) {
            categories.children.push_back(static_cast<const ContentCategory&>(shop));
            ContentCategory& shopNode = categories.children.back();
            shopNode.parent = &categories;
            addShopCategories(session, shop, shopNode);
        }
    }

    // False without shops, or when a single shop has no category in use. Several shops always give
    // true, since their own nodes count even when empty.
    const bool shown = !categories.children.empty();
    {
        Poco::Mutex::ScopedLock lock(_categoriesLock);
        const auto present = findChild(_rootCategory, ContentCategory::Categories);
        if (!shown) {
            if (present != _rootCategory.children.end())
                _rootCategory.children.erase(present);
        } else if (present != _rootCategory.children.end()) {
            // Just the children are replaced, so the node keeps its place among its siblings. They
            // still point at the local tree, which dies with this call, until the relinking below.
            present->children = std::move(categories.children);
        } else {
            _rootCategory.children.push_back(std::move(categories));
        }
        relinkChildren(_rootCategory);
    }
    // Sent after the lock's scope has ended, so handlers do not run under it; shown is captured by
    // value because the local may be gone by then.
    PublicationHold::publish([this, shown] { categoriesUpdated.notify(this, shown); });
}

void ContentManager::addShopCategories(Poco::Data::Session& session, const ShopInformation& shop,
                                       ContentCategory& parent) const
{
    std::vector<Poco::Tuple<int, int, int, std::string>> rows;
    int shopId = shop.shopId;
    {
        Poco::Mutex::ScopedLock lock(_databaseLock);
        // The bound shopId is a local that outlives the statement, and now makes the query run
        // here, while _databaseLock is held.
        session << "SELECT Shop, Parent, CloudID, Name FROM ShopCategories WHERE Shop=:shopid", into(rows),
            use(shopId), now;
    }
    // Taken after the database lock is released, so the two are not nested here; it covers the
    // lookups in _categoryIds.
    Poco::RWLock::ScopedReadLock lock(_itemsLock);
    for (const auto& row : rows) {
        const int cloudId = row.get<2>();
        // Categories whose id is not in _categoryIds are left out of the tree.
        if (_categoryIds.count(static_cast<std::uint32_t>(cloudId)) == 0)
            continue;
        parent.children.emplace_back(&parent, ContentCategory::ShopCategory, std::to_string(cloudId), row.get<3>(),
                                     cloudId);
    }
}

void ContentManager::activateDiscCategory(const std::string& path)
{
    {
        Poco::Mutex::ScopedLock lock(_categoriesLock);
        _discPath = path;
    }
    if (path.empty()) {
        {
            // A read lock is enough, as the map itself is not changed, only the items it points
            // to.
            Poco::RWLock::ScopedReadLock lock(_itemsLock);
            for (const auto& entry : _items) {
                if (entry.second->StorageStatus == ContentItem::RemovableMedia)
                    entry.second->invalidate(false);
            }
        }
        // The clean-up announces what it removes; the disc's items that
        // stay go from the view all the same.
        if (!clean())
            notifyItemChange(nullptr, ContentItemChange::Removed, std::string());
    }
    // Has to come after _discPath is set, because the disc node is added or removed according to
    // that path.
    updateCategories();
}

std::string ContentManager::discPath() const
{
    Poco::Mutex::ScopedLock lock(_categoriesLock);
    return _discPath;
}

} // namespace Zida
