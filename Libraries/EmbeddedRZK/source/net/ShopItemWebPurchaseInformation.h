#pragma once

#include "net/ShopItemVendorPurchaseInformation.h"

namespace Zida {

// The price of an option sold through the web shop, as the service gives it.
class ShopItemWebPurchaseInformation : public ShopItemVendorPurchaseInformation {
public:
    explicit ShopItemWebPurchaseInformation(const std::string& price);
};

} // namespace Zida
