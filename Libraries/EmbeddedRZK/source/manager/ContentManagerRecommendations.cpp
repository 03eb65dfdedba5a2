/*
 * Loads a few recommended shop items for the item lists and refreshes the catalogue after long
 * inactivity. The list is created once, kept in _recommendations under _recommendationsLock, and
 * handed out only when loaded and not empty. Dropping it resets the item lists.
 */
#include "manager/ContentManager.h"
#include "manager/PublicationHold.h"

#include "manager/ContentManagerRecommendationDelegate.h"
#include "manager/ContentManagerShopAccess.h"
#include "net/ShopItems.h"
#include "net/ShopList.h"

#include <Poco/Net/NetException.h>

namespace Zida {

namespace {

// Coming back after this long without a completed catalogue load refreshes it.
const Poco::Timestamp::TimeDiff IDLE_BEFORE_UPDATE = 12LL * 3600 * Poco::Timestamp::resolution();

const int RECOMMENDATIONS_SHOP = 0;
const int RECOMMENDATIONS_COUNT = 4;

} // namespace

void ContentManager::reportUserActivity(const Poco::Timestamp& now)
{
    // A load completed 11 hours ago changes nothing; one completed 12 or more hours ago is
    // refreshed.
    if (now - lastCatalogueLoad() < IDLE_BEFORE_UPDATE)
        return;
    update(false);
}

void ContentManager::setRecommendationsEnabled(bool enabled)
{
    if (_recommendationsEnabled.exchange(enabled) == enabled)
        return;
    update(false);
}

std::unique_ptr<ShopItems> ContentManager::takeRecommendations()
{
    Poco::FastMutex::ScopedLock lock(_recommendationsLock);
    return std::move(_recommendations);
}

void ContentManager::updateRecommendations()
{
    if (_status == Created || _status == Initialising)
        return;
    const bool enabled = _recommendationsEnabled;
    ShopItemVendor* const vendor = _shopItemVendor;
    if (enabled && vendor) {
        // A list that reports its status as it starts reaches the observers
        // after the lock, not under it.
        PublicationHold hold;
        Poco::FastMutex::ScopedLock lock(_recommendationsLock);
        // An existing list is kept as it is, and without a shop none is made, so a later call
        // tries again.
        if (!_recommendations && !ShopList(*this, true).shops().empty()) {
            auto recommendations = std::make_unique<ShopItems>(vendor, this, RECOMMENDATIONS_SHOP, 0, std::string());
            recommendations->startIndex = 0;
            recommendations->pageSize = RECOMMENDATIONS_COUNT;
            recommendations->delegate = _recommendationDelegate.get();
            recommendations->serviceAccess = _shopAccess.get();
            recommendations->update();
            // Stored only after update() has returned: if it throws, the member stays empty and
            // the next call starts afresh.
            _recommendations = std::move(recommendations);
        }
    } else if (std::unique_ptr<ShopItems> dropped = takeRecommendations()) {
        // The lock is already released here; an observer of the reset below may call
        // getRecommendedItems(), which takes it again.
        dropped.reset();
        notifyItemChange(nullptr, ContentItemChange::ListReset, std::string());
    }

    if (!enabled) {
        _blogPosts.clear();
        return;
    }
    try {
        _blogPosts.update(this);
    } catch (const Poco::Net::NetException&) {
        // Without a connection the news wait for the next update.
    }
}

ShopItems* ContentManager::getRecommendedItems() const
{
    Poco::FastMutex::ScopedLock lock(_recommendationsLock);
    if (!_recommendations || _recommendations->status() != ShopItems::Loaded)
        return nullptr;
    const ShopItems::Categories& categories = _recommendations->categories();
    // Only the first category counts, so a loaded list whose first category is empty gives null.
    if (categories.empty() || categories.front()->items.empty())
        return nullptr;
    return _recommendations.get();
}

} // namespace Zida
