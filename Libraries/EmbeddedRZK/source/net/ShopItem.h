#pragma once

#include "net/ShopItemLicenseInfo.h"

#include <Poco/AutoPtr.h>
#include <Poco/JSON/Object.h>
#include <Poco/RefCountedObject.h>

#include <string>
#include <vector>

namespace Zida {

class ShopItemVendor;
class ShopItems;

// One item a shop offers: a content project with its licence options.
class ShopItem : public Poco::RefCountedObject {
public:
    ShopItem(ShopItems* list, const Poco::JSON::Object& object);
    void load(ShopItems* list, const Poco::JSON::Object& object);

    // Completes the options' prices, drops options without one and sums the
    // prices up as a range ("lowest - highest", or one price).
    void updatePurchaseInformation(ShopItemVendor* vendor);

    // The image URL asking for a square picture of that size ("SizeX" and
    // "SizeY" set); empty without image. Poco::SyntaxException for an image
    // URL that is no URI.
    std::string getImageURLForSize(int size) const;

    std::string title;
    std::string projectID;
    std::vector<Poco::AutoPtr<ShopItemLicenseInfo>> licenses;
    std::string imageURL;
    std::string detailURL;
    std::string trailerURL;
    std::string priceRange;
    double rating = 0;

protected:
    ~ShopItem() override;
};

} // namespace Zida
