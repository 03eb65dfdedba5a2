/*
 * Keeps a list of shops in memory, filled either by a query on the stored rows or from the
 * service's JSON answer, which is also written to the tables. An update first gathers everything
 * from the network, shop by shop with its icon, and only then opens the transaction in which the
 * old rows give way to the new ones. The questions asked of the list look only at the copy in
 * memory, so they answer for whatever the last load or update left there.
 */
#include "net/ShopList.h"

#include "manager/ContentManager.h"
#include "manager/DBTransaction.h"
#include "net/ContentHelperSOAP.h"
#include "net/JSONFields.h"
#include "net/SOAPRequest.h"
#include "net/ShopInformationTypeHandler.h"
#include "net/WebRequestPoco.h"

#include <Poco/Data/Session.h>
#include <Poco/Data/Statement.h>
#include <Poco/Exception.h>
#include <Poco/Net/HTTPResponse.h>

#include <algorithm>
#include <memory>

using namespace Poco::Data::Keywords;

namespace Zida {

// This is 3145727 bytes, one less than 3 MiB: an announced length of exactly that is still
// fetched, 3145728 is not.
const std::size_t ShopList::MAX_ICON_SIZE = 0x2FFFFF;

namespace {

// The icon's bytes, or none when the address fails, the reply announces no
// usable length or the body ends before the announced length: a shop is
// better shown without icon than with a broken one.
std::vector<unsigned char> fetchIcon(const std::string& address)
{
    try {
        WebRequestPoco request(URI(address), nullptr, nullptr);
        Poco::Net::HTTPResponse response;
        std::istream& body = request.receive(response);
        if (!response.hasContentLength())
            return {};
        const Poco::Int64 length = response.getContentLength64();
        // Tested before the buffer is allocated, because the number comes from the reply. A length
        // of 0 ends here too, so the caller sees no difference between an empty icon and none.
        if (length < 1 || static_cast<Poco::UInt64>(length) > ShopList::MAX_ICON_SIZE)
            return {};
        std::vector<unsigned char> icon(static_cast<std::size_t>(length), 0);
        body.read(reinterpret_cast<char*>(icon.data()), static_cast<std::streamsize>(icon.size()));
        if (body.gcount() != static_cast<std::streamsize>(icon.size()))
            return {};
        return icon;
    } catch (const Poco::Exception&) {
        return {};
    }
}

} // namespace

ShopList::ShopList(const ContentManager& manager, bool loadNow)
    : _manager(manager)
{
    if (loadNow)
        load(false);
}

void ShopList::load(bool inAppPurchaseOnly)
{
    _shops.clear();
    std::string sql = "SELECT * FROM Shops";
    if (inAppPurchaseOnly)
        sql += " WHERE InAppPurchase = 1";
    sql += " ORDER BY Title";
    Poco::Data::Session session(_manager.getSession());
    Poco::Mutex::ScopedLock lock(_manager.databaseLock());
    session << sql, into(_shops), now;
}

void ShopList::onlineUpdate(ContentHelperSOAP* service, const std::string& text)
{
    if (!service)
        return;
    _shops.clear();

    // The shops and their icons are asked for before the database is
    // locked, so that no reader of it waits for the service.
    const std::unique_ptr<SOAPRequest> request(service->GetShopsEx(text));
    const Poco::JSON::Array::Ptr reply = request->getResultArray();
    if (!reply)
        throw Poco::NullPointerException("shops: no result array");
    std::vector<Poco::JSON::Array::Ptr> categories;
    // Both vectors grow by one in each pass, so categories[i] belongs to _shops[i] in the
    // transaction below. A member missing from a shop record throws here, before any stored row is
    // touched.
    for (unsigned int i = 0; i < reply->size(); ++i) {
        const Poco::JSON::Object::Ptr shop = JSONFields::elementObject(*reply, i);
        const std::string iconAddress = JSONFields::required<std::string>(*shop, "shopIcon");
        const std::vector<unsigned char> icon = iconAddress.empty() ? std::vector<unsigned char>() : fetchIcon(iconAddress);
        _shops.push_back(shopOf(*shop, icon));
        categories.push_back(JSONFields::requiredArray(*shop, "categories"));
    }

    DBTransaction transaction(_manager);
    Poco::Data::Session& session = transaction.session();
    session << "DELETE FROM Shops", now;
    session << "DELETE FROM ShopCategories", now;
    // The 0 stands for "no parent" and marks the top level of each shop's tree.
    for (std::size_t i = 0; i < _shops.size(); ++i)
        updateShopCategories(session, _shops[i].shopId, 0, *categories[i]);
    // Binding the vector runs the INSERT once for each shop. Poco refuses to bind an empty
    // container, hence the test.
    if (!_shops.empty())
        session << "INSERT INTO Shops VALUES(?, ?, ?, ?, ?, ?, ?, ?)", use(_shops), now;
    transaction.commit();
}

ShopInformation ShopList::shopOf(const Poco::JSON::Object& shop, const std::vector<unsigned char>& icon)
{
    return ShopInformation(JSONFields::required<int>(shop, "shopID"), JSONFields::required<std::string>(shop, "shopTitle"),
        JSONFields::required<std::string>(shop, "shopDescription"), JSONFields::required<std::string>(shop, "shopUrl"),
        icon, JSONFields::required<int>(shop, "categoryID"), JSONFields::required<std::string>(shop, "category"),
        JSONFields::required<bool>(shop, "inAppPurchases"));
}

void ShopList::updateShopCategories(
    Poco::Data::Session& session, int shop, int parent, const Poco::JSON::Array& categories)
{
    // For shop 7, a category 5 with a child 9 gives rows starting (7, 0, 5) and (7, 5, 9): the id
    // written on one level is the parent of the level below. An absent, null or empty "child" ends
    // the descent.
    for (unsigned int i = 0; i < categories.size(); ++i) {
        const Poco::JSON::Object::Ptr category = JSONFields::elementObject(categories, i);
        // The id and name are not const because use() binds by reference and does not accept const
        // objects; "now" runs the statement while both still exist.
        int id = JSONFields::required<int>(*category, "id");
        std::string name = JSONFields::required<std::string>(*category, "name");
        session << "INSERT INTO ShopCategories (Shop, Parent, CloudID, Name) VALUES(?, ?, ?, ?)", use(shop),
            use(parent), use(id), use(name), now;
        if (category->has("child") && !category->isNull("child")) {
            const Poco::JSON::Array::Ptr children = JSONFields::requiredArray(*category, "child");
            if (children->size() > 0)
                updateShopCategories(session, shop, id, *children);
        }
    }
}

bool ShopList::inAppPurchaseAvailable() const
{
    return std::any_of(_shops.begin(), _shops.end(), [](const ShopInformation& shop) { return shop.inAppPurchase; });
}

// After load(true) the list holds only shops with in-app purchase, so the id of another stored
// shop is refused then.
bool ShopList::isValidShopId(int id) const
{
    return id <= 0
        || std::any_of(_shops.begin(), _shops.end(), [id](const ShopInformation& shop) { return shop.shopId == id; });
}

} // namespace Zida
