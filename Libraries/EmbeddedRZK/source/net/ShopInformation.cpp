/*
 * Builds a shop as a tree node and a record in one: the shop id goes to the base class as text and
 * as a number, the title as its display name. storedURL stays as the service gave it and is
 * completed only when url() is asked.
 */
#include "net/ShopInformation.h"

#include "net/NetworkSettings.h"

namespace Zida {

ShopInformation::ShopInformation()
    : ContentCategory(nullptr, Shop)
{
}

ShopInformation::ShopInformation(int shopId, const std::string& title, const std::string& description,
    const std::string& url, const std::vector<unsigned char>& icon, int category,
    const std::string& categoryDescription, bool inAppPurchase)
    : ContentCategory(nullptr, Shop, std::to_string(shopId), title, shopId)
    , shopId(shopId)
    , description(description)
    , storedURL(url)
    , category(category)
    , categoryDescription(categoryDescription)
    , inAppPurchase(inAppPurchase)
{
    setIconData(icon);
}

std::string ShopInformation::url() const
{
    if (storedURL.empty())
        return std::string();
    return NetworkSettings::defaultSettings().buildEntryURL(storedURL);
}

std::vector<unsigned char> ShopInformation::iconData() const
{
    // Returns a copy, so changing it reaches the shop only through setIconData.
    return icon.content();
}

void ShopInformation::setIconData(const std::vector<unsigned char>& bytes)
{
    icon = Poco::Data::BLOB(bytes);
}

} // namespace Zida
