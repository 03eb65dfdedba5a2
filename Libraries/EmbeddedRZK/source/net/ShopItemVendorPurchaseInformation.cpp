#include "net/ShopItemVendorPurchaseInformation.h"

namespace Zida {

ShopItemVendorPurchaseInformation::ShopItemVendorPurchaseInformation(const std::string& price)
    : price(price)
{
}

ShopItemVendorPurchaseInformation::~ShopItemVendorPurchaseInformation() = default;

ShopItemWebPurchaseInformation::ShopItemWebPurchaseInformation(const std::string& price)
    : ShopItemVendorPurchaseInformation(price)
{
}

} // namespace Zida
