/*
 * Keeps the price as the text it was given, without parsing it.
 */
#include "net/ShopItemVendorPurchaseInformation.h"

namespace Zida {

ShopItemVendorPurchaseInformation::ShopItemVendorPurchaseInformation(const std::string& price)
    : price(price)
{
}

ShopItemVendorPurchaseInformation::~ShopItemVendorPurchaseInformation() = default;

} // namespace Zida
