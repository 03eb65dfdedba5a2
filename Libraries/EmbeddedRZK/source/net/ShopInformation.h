#pragma once

#include "item/ContentCategory.h"

#include <Poco/Data/LOB.h>

#include <string>
#include <vector>

namespace Zida {

// One shop of the account, at the same time a shop node (type 5) of the
// category tree whose display name is the shop's title. A value: copies
// share the icon bytes, setIconData gives this copy a buffer of its own.
class ShopInformation : public ContentCategory {
public:
    ShopInformation();
    ShopInformation(int shopId, const std::string& title, const std::string& description, const std::string& url,
        const std::vector<unsigned char>& icon, int category, const std::string& categoryDescription,
        bool inAppPurchase);

    const std::string& title() const { return displayName; }
    // The shop's address completed with the application's identification;
    // empty when the service gave none.
    std::string url() const;

    std::vector<unsigned char> iconData() const;
    void setIconData(const std::vector<unsigned char>& bytes);
    // The shared buffer itself, bound when the shop is stored.
    const Poco::Data::BLOB& iconBlob() const { return icon; }

    int shopId = 0;
    std::string description;
    // As the service gave it.
    std::string storedURL;
    int category = 0;
    std::string categoryDescription;
    bool inAppPurchase = false;

private:
    Poco::Data::BLOB icon;
};

} // namespace Zida
