/*
 * Keeps what purchase back-ends share: the known products by id, and the ids still to be looked
 * up. Neither method starts a lookup or waits for one.
 */
#include "net/ShopItemVendor.h"

namespace Zida {

ShopItemVendor::~ShopItemVendor() = default;

void ShopItemVendor::requestPurchaseInformation(const std::string& vendorID)
{
    // An id asked for twice before it is known is noted twice.
    if (purchaseInformation.find(vendorID) == purchaseInformation.end())
        requestedIds.push_back(vendorID);
}

ShopItemVendor::PurchaseInformation ShopItemVendor::getPurchaseInformation(const std::string& vendorID) const
{
    const auto found = purchaseInformation.find(vendorID);
    return found == purchaseInformation.end() ? PurchaseInformation() : found->second;
}

} // namespace Zida
