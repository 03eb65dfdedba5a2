#pragma once

#include "net/ShopItemVendorPurchaseInformation.h"

#include <Poco/AutoPtr.h>
#include <Poco/JSON/Object.h>
#include <Poco/RefCountedObject.h>

#include <string>

namespace Zida {

class ShopItemVendor;
class ShopItems;

// One purchasable licence option of a shop item.
class ShopItemLicenseInfo : public Poco::RefCountedObject {
public:
    // Options of type "Web" carry their price; for the others the list's
    // back-end is asked for it.
    ShopItemLicenseInfo(ShopItems* list, const Poco::JSON::Object& object);
    void load(ShopItems* list, const Poco::JSON::Object& object);

    // Takes the back-end's information when the option has none yet.
    void updatePurchaseInformation(ShopItemVendor* vendor);

    std::string description;
    int licenseID = 0;
    std::string vendorID;
    std::string type;
    Poco::AutoPtr<ShopItemVendorPurchaseInformation> purchaseInformation;

protected:
    ~ShopItemLicenseInfo() override;
};

} // namespace Zida
