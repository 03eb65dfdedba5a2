/*
 * Passes the price unchanged to the base class, which stores it.
 */
#include "net/ShopItemWebPurchaseInformation.h"

namespace Zida {

ShopItemWebPurchaseInformation::ShopItemWebPurchaseInformation(const std::string& price)
    : ShopItemVendorPurchaseInformation(price)
{
}

} // namespace Zida
