#pragma once

#include "net/ShopInformation.h"

#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>

#include <string>
#include <vector>

namespace Poco::Data {
class Session;
}

namespace Zida {

class ContentHelperSOAP;
class ContentManager;

// The account's shops: loaded from the catalogue tables Shops and
// ShopCategories, or replaced there by the service's list in one
// transaction, so that a failed update leaves the stored rows untouched.
class ShopList {
public:
    ShopList(const ContentManager& manager, bool loadNow);

    // The stored shops sorted by title; only those selling from within the
    // application when inAppPurchaseOnly is set.
    void load(bool inAppPurchaseOnly);
    // Replaces the stored shops and their category trees with the service's.
    // Does nothing without a client; any failure leaves the tables as they
    // were and reaches the caller.
    void onlineUpdate(ContentHelperSOAP* service, const std::string& text);
    // One shop record of the service's answer, with the icon its "shopIcon"
    // names; the JSON library's errors for a missing or unreadable member.
    static ShopInformation shopOf(const Poco::JSON::Object& shop, const std::vector<unsigned char>& icon);
    // Writes one level of a shop's category tree, then the levels below.
    void updateShopCategories(
        Poco::Data::Session& session, int shop, int parent, const Poco::JSON::Array& categories);

    bool inAppPurchaseAvailable() const;
    // True for 0 and below (no particular shop) and for the ids of the list.
    bool isValidShopId(int id) const;

    const std::vector<ShopInformation>& shops() const { return _shops; }

    // Icons announcing more bytes than this are not fetched.
    static const std::size_t MAX_ICON_SIZE;

private:
    const ContentManager& _manager;
    std::vector<ShopInformation> _shops;
};

} // namespace Zida
