#pragma once

#include "net/ShopItemVendorPurchaseInformation.h"

#include <Poco/AutoPtr.h>

#include <map>
#include <string>
#include <vector>

namespace Zida {

class ContentManager;
class ShopItemVendorTaskDelegate;

// A purchase back-end: supplies the prices of products and buys them.
// Tasks given to it end with a report through their delegate.
class ShopItemVendor {
public:
    using PurchaseInformation = Poco::AutoPtr<ShopItemVendorPurchaseInformation>;

    virtual ~ShopItemVendor();

    // Compared with the type of licence options.
    virtual std::string type() const = 0;
    // Notes a product whose purchase information is not known yet.
    virtual void requestPurchaseInformation(const std::string& vendorID);
    // Obtains the purchase information of the noted products.
    virtual void evaluatePendingRequests(ShopItemVendorTaskDelegate* delegate) = 0;
    virtual void executePurchase(
        ShopItemVendorTaskDelegate* delegate, ContentManager* manager, PurchaseInformation information) = 0;
    virtual bool hasPendingTransactions() = 0;
    // Product id to transaction text of completed, unfinished purchases.
    virtual std::map<std::string, std::string> getPendingTransactions() = 0;
    virtual void finishPendingTransactions() = 0;

    // Null when the product is not known.
    PurchaseInformation getPurchaseInformation(const std::string& vendorID) const;

protected:
    std::vector<std::string> requestedIds;
    std::map<std::string, PurchaseInformation> purchaseInformation;
};

} // namespace Zida
