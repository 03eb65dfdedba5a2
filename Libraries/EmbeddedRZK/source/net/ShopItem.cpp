/*
 * Fills a shop item from the service's JSON and sums its options' prices up as one text. Loading
 * creates the licence options, which may ask the list's back-end for prices;
 * updatePurchaseInformation belongs after the back-end's answer, because it removes the options
 * still without purchase information. The picture address is worked out on request and leaves
 * imageURL unchanged.
 */
#include "net/ShopItem.h"

#include "net/JSONFields.h"
#include "net/ShopItemVendor.h"
#include "net/URI.h"

#include <Poco/Net/HTMLForm.h>
#include <Poco/NumberParser.h>

#include <algorithm>
#include <sstream>

namespace Zida {

namespace {

constexpr int noLowestPrice = 999999;

// The price's decimal digits as a number, so that "4,99" and "4.99" compare
// alike; false when there are none or too many.
bool priceValue(const std::string& price, int& value)
{
    // Only the digits count: "4,99" becomes 499 and "12.50" becomes 1250.
    std::string digits;
    std::copy_if(price.begin(), price.end(), std::back_inserter(digits), [](char c) { return c >= '0' && c <= '9'; });
    return !digits.empty() && Poco::NumberParser::tryParse(digits, value);
}

} // namespace

ShopItem::ShopItem(ShopItems* list, const Poco::JSON::Object& object)
{
    load(list, object);
}

ShopItem::~ShopItem() = default;

void ShopItem::load(ShopItems* list, const Poco::JSON::Object& object)
{
    title = JSONFields::required<std::string>(object, "title");
    projectID = JSONFields::required<std::string>(object, "projectID");
    imageURL = JSONFields::required<std::string>(object, "imageURL");
    detailURL = JSONFields::required<std::string>(object, "detailURL");
    rating = JSONFields::required<double>(object, "rating");
    trailerURL = JSONFields::required<std::string>(object, "trailerURL");
    const Poco::JSON::Array::Ptr options = JSONFields::requiredArray(object, "licenseTypes");
    licenses.clear();
    for (unsigned int i = 0; i < options->size(); ++i)
        licenses.emplace_back(new ShopItemLicenseInfo(list, *JSONFields::elementObject(*options, i)));
}

void ShopItem::updatePurchaseInformation(ShopItemVendor* vendor)
{
    priceRange.clear();
    int lowest = noLowestPrice;
    int highest = 0;
    std::string lowestText;
    std::string highestText;
    for (auto option = licenses.begin(); option != licenses.end();) {
        (*option)->updatePurchaseInformation(vendor);
        if (!(*option)->purchaseInformation) {
            // erase returns the option after the removed one, so the loop must not advance again.
            option = licenses.erase(option);
            continue;
        }
        const std::string& price = (*option)->purchaseInformation->price;
        int value = 0;
        if (priceValue(price, value)) {
            // The strict comparisons keep the first text of equal prices: "4,99" and "4.99" are
            // both 499, so only "4,99" is shown.
            if (value < lowest) {
                lowest = value;
                lowestText = price;
            }
            if (value > highest) {
                highest = value;
                highestText = price;
            }
        }
        ++option;
    }
    // "4,99" and "9,99" give "4,99 - 9,99". When no price has a readable number the range is
    // empty, though the options stay.
    priceRange = lowestText == highestText ? lowestText : lowestText + " - " + highestText;
}

std::string ShopItem::getImageURLForSize(int size) const
{
    if (imageURL.empty())
        return std::string();
    URI uri(imageURL);
    Poco::Net::HTMLForm form;
    // The raw query is used because the form does its own decoding. set replaces a size already
    // there: for size 200, "SizeX=64" becomes "SizeX=200".
    form.read(uri.getRawQuery());
    form.set("SizeX", std::to_string(size));
    form.set("SizeY", std::to_string(size));
    std::ostringstream query;
    form.write(query);
    uri.setRawQuery(query.str());
    return uri.toString();
}

} // namespace Zida
