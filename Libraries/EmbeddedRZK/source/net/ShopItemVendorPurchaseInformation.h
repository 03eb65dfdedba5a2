#pragma once

#include <Poco/RefCountedObject.h>

#include <string>

namespace Zida {

// What a purchase back-end knows of one product: its price as display text.
class ShopItemVendorPurchaseInformation : public Poco::RefCountedObject {
public:
    explicit ShopItemVendorPurchaseInformation(const std::string& price);

    std::string price;

protected:
    ~ShopItemVendorPurchaseInformation() override;
};

} // namespace Zida
