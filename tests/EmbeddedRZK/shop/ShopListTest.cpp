#include "net/ShopList.h"

#include "net/NetworkSettings.h"

#include "ShopTestSupport.h"

#include <Poco/Data/Session.h>
#include <Poco/Data/Statement.h>
#include <Poco/JSON/Parser.h>

#include <gtest/gtest.h>

#include <functional>

using namespace Poco::Data::Keywords;

namespace {

using VornTest::jsonObject;
using VornTest::ServiceAccount;
using Zida::ShopInformation;
using Zida::ShopList;

// Rows as their columns joined by "|".
using CategoryRow = std::string; // Shop|Parent|CloudID|Name
using ShopRow = std::string;     // id|Title|Description|URL|Category|CategoryDesc|InAppPurchase

// Text whose top level is not an array makes extract throw, so a mistake in a test's JSON stops
// that test instead of passing as an empty list.
Poco::JSON::Array::Ptr parseArray(const std::string& json)
{
    return Poco::JSON::Parser().parse(json).extract<Poco::JSON::Array::Ptr>();
}

// The support fixture is a base class, so the manager and its database are ready before the shops
// member is built on them. That list is constructed with false and starts empty; the rows come
// from each test's own update.
class ShopListUpdate : public VornTest::ShopServiceFixture, public ::testing::Test {
protected:
    void setShops(const Poco::JSON::Array::Ptr& shops)
    {
        standIn.editAccount([&](ServiceAccount& account) { account.shops = shops; });
    }

    // A call with empty braces picks this overload, so setShops({}) hands over an empty array and
    // not a null pointer.
    void setShops(std::initializer_list<Poco::JSON::Object::Ptr> shops)
    {
        Poco::JSON::Array::Ptr array = new Poco::JSON::Array;
        for (const auto& shop : shops)
            array->add(shop);
        setShops(array);
    }

    std::vector<CategoryRow> categoryRows()
    {
        std::vector<CategoryRow> rows;
        Poco::Data::Session session(manager.getSession());
        // Joining the columns in SQL lets a test compare a whole row as one string:
        // "7|10|11|Drama" is category 11 below category 10 of shop 7. The order by id is what
        // makes the sequence of the stored tree visible.
        session << "SELECT Shop||'|'||Parent||'|'||CloudID||'|'||Name FROM ShopCategories ORDER BY id", into(rows), now;
        return rows;
    }

    std::vector<ShopRow> shopRows()
    {
        std::vector<ShopRow> rows;
        Poco::Data::Session session(manager.getSession());
        // Sorted by shop id, so this order says nothing about the order of the service's answer;
        // tests read that from shops() instead.
        session << "SELECT id||'|'||Title||'|'||Description||'|'||URL||'|'||Category||'|'||CategoryDesc||'|'||InAppPurchase "
                   "FROM Shops ORDER BY id",
            into(rows), now;
        return rows;
    }

    // A shop carrying a category tree three levels deep.
    static Poco::JSON::Object::Ptr shopWithTree(int id, const std::string& title)
    {
        Poco::JSON::Object::Ptr shop = ServiceAccount::shopRecord(id, title, false);
        // The leaves end in three different ways: an empty child array, no child key at all and a
        // null child. All three have to be accepted as "no children", and the tree gives five
        // category rows.
        shop->set("categories", parseArray(R"([
            {"id": 10, "name": "Films", "child": [
                {"id": 11, "name": "Drama", "child": [{"id": 12, "name": "Classics", "child": []}]},
                {"id": 13, "name": "Comedy"}]},
            {"id": 20, "name": "Audio", "child": null}])"));
        return shop;
    }

    ShopList shops{manager, false};
};

TEST_F(ShopListUpdate, storesShopsAndTheirTreesDepthFirstInServiceOrder)
{
    // The ids and the titles both run against the service order (7 before 3, Zebra before Alpha),
    // so a list sorted by either would fail the checks below.
    setShops({shopWithTree(7, "Zebra Shop"), ServiceAccount::shopRecord(3, "Alpha Shop", true)});

    shops.onlineUpdate(&client, "Web");

    ASSERT_EQ(shops.shops().size(), 2u);
    EXPECT_EQ(shops.shops()[0].shopId, 7);
    EXPECT_EQ(shops.shops()[0].title(), "Zebra Shop");
    EXPECT_EQ(shops.shops()[0].identifier, "7");
    EXPECT_EQ(shops.shops()[0].cloudId, 7);
    EXPECT_EQ(shops.shops()[0].type, Zida::ContentCategory::Shop);
    EXPECT_EQ(shops.shops()[1].shopId, 3);
    EXPECT_EQ(shopRows(),
        (std::vector<ShopRow>{"3|Alpha Shop|About Alpha Shop|http://shop.example/3|13|Films|1",
            "7|Zebra Shop|About Zebra Shop|http://shop.example/7|17|Films|0"}));
    // Depth first means that Drama's child Classics comes before Drama's sibling Comedy. Top-level
    // categories have parent 0. The second shop adds no row.
    EXPECT_EQ(categoryRows(),
        (std::vector<CategoryRow>{"7|0|10|Films", "7|10|11|Drama", "7|11|12|Classics", "7|10|13|Comedy",
            "7|0|20|Audio"}));
    // Neither shop has an icon to fetch, so the request for the list is still the last one.
    EXPECT_EQ(standIn.lastRequest().target, "/api2/shops.json");
}

// An empty array is a valid answer, unlike the broken ones further down: it replaces the stored
// shops with none and does not throw.
TEST_F(ShopListUpdate, anEmptyAnswerEmptiesBothTables)
{
    setShops({shopWithTree(7, "Zebra Shop")});
    shops.onlineUpdate(&client, "Web");
    setShops({});

    shops.onlineUpdate(&client, "Web");

    EXPECT_TRUE(shops.shops().empty());
    EXPECT_TRUE(shopRows().empty());
    EXPECT_TRUE(categoryRows().empty());
}

TEST_F(ShopListUpdate, withoutClientNothingChanges)
{
    setShops({shopWithTree(7, "Zebra Shop")});
    shops.onlineUpdate(&client, "Web");

    // A null client is no error: the call returns normally, and both the list and the table keep
    // the shop of the first update.
    shops.onlineUpdate(nullptr, "Web");

    EXPECT_EQ(shops.shops().size(), 1u);
    EXPECT_EQ(shopRows().size(), 1u);
}

// One way to damage an otherwise good answer. The function changes the array in place, and the
// name becomes the test's suffix, so it may hold only letters, digits and underscores.
struct BrokenAnswer {
    const char* name;
    std::function<void(Poco::JSON::Array&)> spoil;
};

// GoogleTest finds this function through the parameter's type and prints the case name instead of
// the object's raw bytes.
void PrintTo(const BrokenAnswer& c, std::ostream* os)
{
    *os << c.name;
}

class ShopListFailure : public ShopListUpdate, public ::testing::WithParamInterface<BrokenAnswer> {};

TEST_P(ShopListFailure, leavesThePreviousRows)
{
    setShops({shopWithTree(7, "Zebra Shop")});
    shops.onlineUpdate(&client, "Web");
    const auto oldShops = shopRows();
    const auto oldCategories = categoryRows();

    // The first record stays intact and the damage comes after it, so an update that wrote shop by
    // shop would leave shop 1 behind. The new ids 1 and 2 differ from the stored 7, which makes
    // any partial write show up in the rows.
    Poco::JSON::Array::Ptr answer = new Poco::JSON::Array;
    answer->add(ServiceAccount::shopRecord(1, "First", false));
    answer->add(shopWithTree(2, "Second"));
    GetParam().spoil(*answer);
    setShops(answer);

    EXPECT_THROW(shops.onlineUpdate(&client, "Web"), Poco::Exception);

    EXPECT_EQ(shopRows(), oldShops);
    EXPECT_EQ(categoryRows(), oldCategories);
}

// Returns a shared pointer to the element itself, so what a case removes or sets changes the
// answer that is sent.
Poco::JSON::Object::Ptr second(Poco::JSON::Array& answer)
{
    return answer.getObject(1);
}

// An empty Var is sent as JSON null, so a missing key and a null value are separate cases. The two
// cases that call add append a third element: a bare number, or a record that reuses id 1.
INSTANTIATE_TEST_SUITE_P(ShopList, ShopListFailure,
    ::testing::Values(BrokenAnswer{"missing_categories", [](auto& a) { second(a)->remove("categories"); }},
        BrokenAnswer{"null_categories", [](auto& a) { second(a)->set("categories", Poco::Dynamic::Var()); }},
        BrokenAnswer{"categories_not_array", [](auto& a) { second(a)->set("categories", 5); }},
        BrokenAnswer{"missing_title", [](auto& a) { second(a)->remove("shopTitle"); }},
        BrokenAnswer{"null_shop_id", [](auto& a) { second(a)->set("shopID", Poco::Dynamic::Var()); }},
        BrokenAnswer{"missing_icon_key", [](auto& a) { second(a)->remove("shopIcon"); }},
        BrokenAnswer{"missing_in_app_flag", [](auto& a) { second(a)->remove("inAppPurchases"); }},
        BrokenAnswer{"element_not_object", [](auto& a) { a.add(42); }},
        BrokenAnswer{"same_shop_twice", [](auto& a) { a.add(ServiceAccount::shopRecord(1, "Again", false)); }},
        BrokenAnswer{"category_without_name",
            [](auto& a) { second(a)->set("categories", parseArray(R"([{"id": 1}])")); }},
        BrokenAnswer{"child_not_array",
            [](auto& a) { second(a)->set("categories", parseArray(R"([{"id": 1, "name": "x", "child": 3}])")); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShopListUpdate, aServiceErrorLeavesThePreviousRows)
{
    setShops({shopWithTree(7, "Zebra Shop")});
    shops.onlineUpdate(&client, "Web");
    standIn.failOperation("shops", VornTest::ServiceStandIn::serviceError(500, "Shops are resting"));

    EXPECT_THROW(shops.onlineUpdate(&client, "Web"), Poco::Exception);

    EXPECT_EQ(shopRows().size(), 1u);
    EXPECT_EQ(categoryRows().size(), 5u);
}

// The reply is a function so that a body of up to three mebibytes is built when its test runs. A
// storedSize of 0 means that the shop is kept without an icon.
struct IconCase {
    const char* name;
    std::function<VornTest::StandInReply()> reply;
    std::size_t storedSize;
};

void PrintTo(const IconCase& c, std::ostream* os)
{
    *os << c.name;
}

class ShopIcon : public ShopListUpdate, public ::testing::WithParamInterface<IconCase> {};

TEST_P(ShopIcon, isStoredOnlyWhenItsAnnouncedLengthFitsAndArrives)
{
    standIn.route("/icons/shop.png", GetParam().reply());
    Poco::JSON::Object::Ptr shop = ServiceAccount::shopRecord(5, "Icon Shop", false);
    shop->set("shopIcon", standIn.url("/icons/shop.png"));
    setShops({shop});

    shops.onlineUpdate(&client, "Web");

    ASSERT_EQ(shops.shops().size(), 1u);
    const std::vector<unsigned char> icon = shops.shops()[0].iconData();
    EXPECT_EQ(icon.size(), GetParam().storedSize);
    // A second list reads the icon from the database, which shows that the stored bytes equal
    // those in memory, also when there are none.
    ShopList stored(manager, true);
    ASSERT_EQ(stored.shops().size(), 1u);
    EXPECT_EQ(stored.shops()[0].iconData(), icon);
}

VornTest::StandInReply iconOf(std::size_t size)
{
    std::string body(size, '\0');
    // Since 7 is odd, the pattern runs through all 256 byte values before it repeats; index 37
    // gives 259, which is stored as 3. Zero bytes are among them, so an icon handled as a C string
    // would be cut short.
    for (std::size_t i = 0; i < size; ++i)
        body[i] = static_cast<char>(i * 7);
    return VornTest::standInReply(200, body, "image/png");
}

// The limit lies just below three mebibytes: 0x2FFFFF bytes are stored, 0x300000 are not. A
// chunked reply announces no length, and a reply of 300 bytes that announces 500 ends early; both
// leave the icon empty, as does the body of a 404.
INSTANTIATE_TEST_SUITE_P(ShopList, ShopIcon,
    ::testing::Values(IconCase{"small", [] { return iconOf(300); }, 300},
        IconCase{"largest_allowed", [] { return iconOf(0x2FFFFF); }, 0x2FFFFF},
        IconCase{"three_mebibytes", [] { return iconOf(0x300000); }, 0},
        IconCase{"empty", [] { return iconOf(0); }, 0},
        IconCase{"no_length",
            [] {
                auto reply = iconOf(300);
                reply.chunked = true;
                return reply;
            },
            0},
        IconCase{"shorter_than_announced",
            [] {
                auto reply = iconOf(300);
                reply.announcedLength = 500;
                return reply;
            },
            0},
        IconCase{"not_found", [] { return VornTest::standInReply(404, "gone", "text/plain"); }, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Three addresses fail in different ways: no connection, no valid URI and a scheme that is not
// HTTP. None of them may abort the update or cost another shop its record.
TEST_F(ShopListUpdate, iconsThatCannotBeFetchedLeaveTheShopWithoutIcon)
{
    Poco::JSON::Object::Ptr unreachable = ServiceAccount::shopRecord(5, "Unreachable", false);
    unreachable->set("shopIcon", "http://127.0.0.1:1/icon.png");
    Poco::JSON::Object::Ptr noURI = ServiceAccount::shopRecord(6, "Odd", false);
    noURI->set("shopIcon", "::not a uri::");
    Poco::JSON::Object::Ptr local = ServiceAccount::shopRecord(8, "Local", false);
    local->set("shopIcon", "file:///etc/passwd");
    setShops({unreachable, noURI, local});

    shops.onlineUpdate(&client, "Web");

    ASSERT_EQ(shops.shops().size(), 3u);
    for (const ShopInformation& shop : shops.shops())
        EXPECT_TRUE(shop.iconData().empty()) << shop.title();
}

TEST_F(ShopListUpdate, anEmptyIconAddressMakesNoRequest)
{
    setShops({ServiceAccount::shopRecord(5, "Plain", false)});
    // With the log emptied first, the single request counted below is the one for the shop list.
    standIn.clearLog();

    shops.onlineUpdate(&client, "Web");

    EXPECT_EQ(standIn.requests().size(), 1u);
}

TEST_F(ShopListUpdate, loadReadsTheStoredShopsByTitle)
{
    setShops({ServiceAccount::shopRecord(1, "Cinema", true), ServiceAccount::shopRecord(2, "Audio", false),
        ServiceAccount::shopRecord(3, "Books", true)});
    shops.onlineUpdate(&client, "Web");

    ShopList all(manager, true);
    ShopList inApp(manager, false);
    // load(true) narrows the list to shops with in-app purchase. Both lists come back sorted by
    // title, so ids 1, 2, 3 are read as 2, 3, 1.
    inApp.load(true);

    std::vector<std::string> titles;
    for (const auto& shop : all.shops())
        titles.push_back(shop.title());
    EXPECT_EQ(titles, (std::vector<std::string>{"Audio", "Books", "Cinema"}));
    ASSERT_EQ(inApp.shops().size(), 2u);
    EXPECT_EQ(inApp.shops()[0].title(), "Books");
    EXPECT_EQ(inApp.shops()[1].title(), "Cinema");
    EXPECT_EQ(all.shops()[1].description, "About Books");
    EXPECT_EQ(all.shops()[1].category, 13);
    EXPECT_EQ(all.shops()[1].identifier, "3");
    EXPECT_TRUE(inApp.inAppPurchaseAvailable());
}

TEST_F(ShopListUpdate, shopIdsAreValidWhenNoneOrKnown)
{
    // Zero and negative ids stand for "no shop" and are valid even while the list is empty. A
    // positive id must belong to a shop in the list, so 7 becomes valid only with the update.
    EXPECT_TRUE(shops.isValidShopId(0));
    EXPECT_TRUE(shops.isValidShopId(-5));
    EXPECT_FALSE(shops.isValidShopId(7));
    EXPECT_FALSE(shops.inAppPurchaseAvailable());

    setShops({ServiceAccount::shopRecord(7, "Seven", false)});
    shops.onlineUpdate(&client, "Web");

    EXPECT_TRUE(shops.isValidShopId(7));
    EXPECT_FALSE(shops.isValidShopId(8));
    EXPECT_FALSE(shops.inAppPurchaseAvailable());
}

TEST(ShopInformation, urlIsCompletedOnlyWhenPresent)
{
    const ShopInformation none(1, "None", "", "", {}, 0, "", false);
    const ShopInformation some(2, "Some", "", "http://shop.example/list", {}, 0, "", false);

    EXPECT_EQ(none.url(), "");
    EXPECT_EQ(some.url(), Zida::NetworkSettings::defaultSettings().buildEntryURL("http://shop.example/list"));
    // Guards the line above: if buildEntryURL returned its argument unchanged, that comparison
    // would also hold for an address that was never completed.
    EXPECT_NE(some.url(), "http://shop.example/list");
}

TEST(ShopInformation, copiesShareTheIconUntilOneIsReplaced)
{
    ShopInformation original(1, "Shop", "", "", {1, 2, 3}, 0, "", false);
    ShopInformation copy = original;

    // Equal addresses show that copying a ShopInformation does not duplicate the icon bytes.
    // setIconData must then give the copy a blob of its own, since writing into the shared one
    // would change the original too.
    EXPECT_EQ(&copy.iconBlob().content(), &original.iconBlob().content());
    copy.setIconData({9});

    EXPECT_EQ(original.iconData(), (std::vector<unsigned char>{1, 2, 3}));
    EXPECT_EQ(copy.iconData(), (std::vector<unsigned char>{9}));
    EXPECT_TRUE(ShopInformation().iconData().empty());
}

} // namespace
