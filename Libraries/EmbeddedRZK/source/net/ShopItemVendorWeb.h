#pragma once

#include "net/ShopItemVendor.h"

namespace Zida {

// The back-end of the web shop: prices come with the offer and all buying
// happens on the shop's web pages, so there is nothing to evaluate, and a
// purchase through it fails at once.
class ShopItemVendorWeb : public ShopItemVendor {
public:
    std::string type() const override;
    void evaluatePendingRequests(ShopItemVendorTaskDelegate* delegate) override;
    void executePurchase(
        ShopItemVendorTaskDelegate* delegate, ContentManager* manager, PurchaseInformation information) override;
    bool hasPendingTransactions() override;
    std::map<std::string, std::string> getPendingTransactions() override;
    void finishPendingTransactions() override;
};

} // namespace Zida
