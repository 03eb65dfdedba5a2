#pragma once

#include "net/ShopItem.h"

#include <Poco/AutoPtr.h>
#include <Poco/JSON/Object.h>
#include <Poco/RefCountedObject.h>

#include <string>
#include <vector>

namespace Zida {

class ShopItemVendor;
class ShopItems;

// One category of a shop's offer with its items.
class ShopItemCategory : public Poco::RefCountedObject {
public:
    enum DisplayType { Default = 0, Featured = 1, Web = 2 };

    ShopItemCategory(ShopItems* list, const Poco::JSON::Object& object);
    void load(ShopItems* list, const Poco::JSON::Object& object);

    // Completes every item and drops the items left without an option.
    void updatePurchaseInformation(ShopItemVendor* vendor);

    std::string title;
    std::string description;
    int id = 0;
    int displayType = Default;
    std::string bannerURL;
    std::string displayURL;
    bool hasMoreItems = false;
    std::vector<Poco::AutoPtr<ShopItem>> items;

protected:
    ~ShopItemCategory() override;
};

} // namespace Zida
