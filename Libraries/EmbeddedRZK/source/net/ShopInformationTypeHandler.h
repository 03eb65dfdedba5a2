/*
 * Lets Poco::Data write a shop to eight consecutive columns and read it back. Binding, preparing
 * and extracting step through the columns in the same order from the given position, and the
 * columns of the SQL statement have to follow that order too.
 */
#pragma once

#include "net/ShopInformation.h"

#include <Poco/Data/TypeHandler.h>

namespace Poco {
namespace Data {

// A shop as a row of Shops: id, Title, Description, URL, Category,
// CategoryDesc, Icon, InAppPurchase. NULL columns keep the default's value.
template <>
class TypeHandler<Zida::ShopInformation> : public AbstractTypeHandler {
public:
    // Must equal the number of columns stepped through below, since Poco::Data uses it to find
    // where the next value starts: a shop at position 0 takes 0 to 7, and what follows starts at
    // 8.
    static std::size_t size() { return 8; }

    static void bind(std::size_t pos, const Zida::ShopInformation& shop, AbstractBinder::Ptr binder,
        AbstractBinder::Direction dir)
    {
        // Each value bound is a member of the shop, not a temporary, so a binder that keeps
        // addresses until the statement runs needs only the shop to stay alive and unchanged.
        TypeHandler<int>::bind(pos++, shop.shopId, binder, dir);
        TypeHandler<std::string>::bind(pos++, shop.displayName, binder, dir);
        TypeHandler<std::string>::bind(pos++, shop.description, binder, dir);
        TypeHandler<std::string>::bind(pos++, shop.storedURL, binder, dir);
        TypeHandler<int>::bind(pos++, shop.category, binder, dir);
        TypeHandler<std::string>::bind(pos++, shop.categoryDescription, binder, dir);
        TypeHandler<BLOB>::bind(pos++, shop.iconBlob(), binder, dir);
        TypeHandler<bool>::bind(pos++, shop.inAppPurchase, binder, dir);
    }

    static void prepare(std::size_t pos, const Zida::ShopInformation& shop, AbstractPreparator::Ptr preparator)
    {
        TypeHandler<int>::prepare(pos++, shop.shopId, preparator);
        TypeHandler<std::string>::prepare(pos++, shop.displayName, preparator);
        TypeHandler<std::string>::prepare(pos++, shop.description, preparator);
        TypeHandler<std::string>::prepare(pos++, shop.storedURL, preparator);
        TypeHandler<int>::prepare(pos++, shop.category, preparator);
        TypeHandler<std::string>::prepare(pos++, shop.categoryDescription, preparator);
        TypeHandler<BLOB>::prepare(pos++, shop.iconBlob(), preparator);
        TypeHandler<bool>::prepare(pos++, shop.inAppPurchase, preparator);
    }

    static void extract(std::size_t pos, Zida::ShopInformation& shop, const Zida::ShopInformation& defaults,
        AbstractExtractor::Ptr extractor)
    {
        // Read into locals first, because the constructor below also hands the id and title to the
        // base class; setting shopId alone would leave the tree node's id behind. If a column
        // throws, shop keeps its old values.
        int id = 0;
        std::string title;
        std::string description;
        std::string url;
        int category = 0;
        std::string categoryDescription;
        BLOB icon;
        bool inAppPurchase = false;
        TypeHandler<int>::extract(pos++, id, defaults.shopId, extractor);
        TypeHandler<std::string>::extract(pos++, title, defaults.displayName, extractor);
        TypeHandler<std::string>::extract(pos++, description, defaults.description, extractor);
        TypeHandler<std::string>::extract(pos++, url, defaults.storedURL, extractor);
        TypeHandler<int>::extract(pos++, category, defaults.category, extractor);
        TypeHandler<std::string>::extract(pos++, categoryDescription, defaults.categoryDescription, extractor);
        TypeHandler<BLOB>::extract(pos++, icon, defaults.iconBlob(), extractor);
        TypeHandler<bool>::extract(pos++, inAppPurchase, defaults.inAppPurchase, extractor);
        shop = Zida::ShopInformation(
            id, title, description, url, icon.content(), category, categoryDescription, inAppPurchase);
    }

private:
    TypeHandler(const TypeHandler&);
    TypeHandler& operator=(const TypeHandler&);
};

} // namespace Data
} // namespace Poco
