#pragma once

#include "net/ShopItem.h"
#include "net/ShopItemLicenseInfo.h"

#include <Poco/AutoPtr.h>

namespace Zida {

class ShopItemPurchaseDelegate;

// One purchase to run: the item, the chosen licence option and who is told
// of its progress. The list that runs it deletes it.
class ShopItemPurchase {
public:
    Poco::AutoPtr<ShopItem> item;
    Poco::AutoPtr<ShopItemLicenseInfo> license;
    ShopItemPurchaseDelegate* delegate = nullptr;
};

} // namespace Zida
