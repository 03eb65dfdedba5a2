#include "net/ShopItemVendorWeb.h"

#include "net/ContentHelperSOAP.h"
#include "net/ShopItemVendorTaskDelegate.h"

namespace Zida {

std::string ShopItemVendorWeb::type() const
{
    return ContentHelperSOAP::VendorTypeWeb;
}

void ShopItemVendorWeb::evaluatePendingRequests(ShopItemVendorTaskDelegate* delegate)
{
    delegate->onTaskSucceeded();
}

void ShopItemVendorWeb::executePurchase(ShopItemVendorTaskDelegate* delegate, ContentManager*, PurchaseInformation)
{
    // Web options are bought on the shop's pages and the list never hands
    // them here. Anything else cannot be bought through this back-end; it
    // says so rather than leave the purchase waiting for a report.
    delegate->onTaskFailed("This offer can only be bought in the web shop.");
}

bool ShopItemVendorWeb::hasPendingTransactions()
{
    return false;
}

std::map<std::string, std::string> ShopItemVendorWeb::getPendingTransactions()
{
    return {};
}

void ShopItemVendorWeb::finishPendingTransactions()
{
}

} // namespace Zida
