/*
 * Fills a licence option and sees to its price in one of two ways. A web option takes it from the
 * JSON at once; any other notes its vendorID with the list's back-end in load and fetches the
 * answer later in updatePurchaseInformation.
 */
#include "net/ShopItemLicenseInfo.h"

#include "net/ContentHelperSOAP.h"
#include "net/JSONFields.h"
#include "net/ShopItemVendor.h"
#include "net/ShopItemWebPurchaseInformation.h"
#include "net/ShopItems.h"

namespace Zida {

ShopItemLicenseInfo::ShopItemLicenseInfo(ShopItems* list, const Poco::JSON::Object& object)
{
    load(list, object);
}

ShopItemLicenseInfo::~ShopItemLicenseInfo() = default;

void ShopItemLicenseInfo::load(ShopItems* list, const Poco::JSON::Object& object)
{
    description = JSONFields::required<std::string>(object, "description");
    licenseID = JSONFields::required<int>(object, "licenseID");
    vendorID = JSONFields::required<std::string>(object, "vendorID");
    type = JSONFields::required<std::string>(object, "type");
    if (type == ContentHelperSOAP::VendorTypeWeb)
        purchaseInformation = new ShopItemWebPurchaseInformation(JSONFields::required<std::string>(object, "price"));
    else
        list->vendor()->requestPurchaseInformation(vendorID);
}

void ShopItemLicenseInfo::updatePurchaseInformation(ShopItemVendor* vendor)
{
    // An id the back-end does not know leaves this null, and ShopItem then removes the option.
    if (!purchaseInformation)
        purchaseInformation = vendor->getPurchaseInformation(vendorID);
}

} // namespace Zida
