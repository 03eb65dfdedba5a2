/*
 * Fills a category and its items from the service's JSON and trims it once prices are known. The
 * items' options ask for prices while load creates them, so updatePurchaseInformation has to come
 * later, after the back-end has answered.
 */
#include "net/ShopItemCategory.h"

#include "net/JSONFields.h"

#include <algorithm>

namespace Zida {

ShopItemCategory::ShopItemCategory(ShopItems* list, const Poco::JSON::Object& object)
{
    load(list, object);
}

ShopItemCategory::~ShopItemCategory() = default;

void ShopItemCategory::load(ShopItems* list, const Poco::JSON::Object& object)
{
    title = JSONFields::required<std::string>(object, "title");
    description = JSONFields::required<std::string>(object, "description");
    id = JSONFields::required<int>(object, "id");
    const std::string display = JSONFields::required<std::string>(object, "displayType");
    // An unknown text leaves displayType unchanged, which is Default for a new category.
    if (display == "Default")
        displayType = Default;
    else if (display == "Featured")
        displayType = Featured;
    else if (display == "Web")
        displayType = Web;
    bannerURL = JSONFields::optionalText(object, "bannerURL");
    displayURL = JSONFields::optionalText(object, "displayURL");
    hasMoreItems = JSONFields::required<bool>(object, "hasMoreItems");
    const Poco::JSON::Array::Ptr array = JSONFields::requiredArray(object, "items");
    items.clear();
    for (unsigned int i = 0; i < array->size(); ++i)
        items.emplace_back(new ShopItem(list, *JSONFields::elementObject(*array, i)));
}

void ShopItemCategory::updatePurchaseInformation(ShopItemVendor* vendor)
{
    // The items drop their options without a price first; only then does an empty option list show
    // that an item has nothing to sell.
    for (auto& item : items)
        item->updatePurchaseInformation(vendor);
    items.erase(std::remove_if(items.begin(), items.end(), [](const auto& item) { return item->licenses.empty(); }),
        items.end());
}

} // namespace Zida
