/*
 * Checks how single shop items and categories are built from the service's JSON, and how a
 * purchase task and the web back-end behave on their own. Records are built directly against one
 * of two lists, one backed by the web back-end and one by a test store, and no update is started
 * on either. The JSON comes from the ServiceAccount builders and is then altered key by key to
 * reach the malformed cases. Store prices arrive in two steps: building an item files the
 * requests, and updatePurchaseInformation later picks up the answers.
 */
#include "net/ShopItem.h"
#include "net/ShopItemCategory.h"
#include "net/ShopItemVendorTaskDelegateImpl.h"
#include "net/ShopItemVendorWeb.h"
#include "net/ShopItems.h"

#include "ShopItemsTestSupport.h"
#include "support/service/ServiceAccount.h"

#include <Poco/JSON/Parser.h>

#include <gtest/gtest.h>

#include <thread>

namespace {

using VornTest::ServiceAccount;
using Zida::ShopItem;
using Zida::ShopItemCategory;

// Records are read against a list, whose back-end they ask for prices.
class ShopRecords : public ::testing::Test {
protected:
    // AutoPtr takes over the reference that new creates, so the returned record needs no explicit
    // release.
    Poco::AutoPtr<ShopItem> item(const std::vector<std::pair<std::string, std::string>>& licences)
    {
        return new ShopItem(&webList, *ServiceAccount::shopItem("Film", 7, licences));
    }

    // Back-ends are declared before the lists that point at them, so the lists are destroyed
    // first.
    Zida::ShopItemVendorWeb web;
    Zida::ShopItems webList{&web, nullptr, 0, 0, ""};
    VornTest::StoreVendor store;
    Zida::ShopItems storeList{&store, nullptr, 0, 0, ""};
};

struct PriceCase {
    const char* name;
    std::vector<std::string> prices;
    const char* range;
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of PriceCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const PriceCase& c, std::ostream* os)
{
    *os << c.name;
}

class PriceRange : public ShopRecords, public ::testing::WithParamInterface<PriceCase> {};

TEST_P(PriceRange, spansTheLowestAndHighestPrice)
{
    std::vector<std::pair<std::string, std::string>> licences;
    for (const std::string& price : GetParam().prices)
        licences.emplace_back("Web", price);
    Poco::AutoPtr<ShopItem> film = item(licences);

    film->updatePurchaseInformation(&web);

    EXPECT_EQ(film->priceRange, GetParam().range);
    // An option whose price cannot be used for the range still counts as an option: "free" alone
    // leaves one licence and an empty range.
    EXPECT_EQ(film->licenses.size(), GetParam().prices.size());
}

// The expected ranges fit a comparison by digits alone: "9,99 €" counts as 999 and "19,99 €" as
// 1999, whichever comes first. "4,99 EUR" and "4.99 $" both give 499, and the first text stays. A
// text without digits, or with too many, is passed over. The last argument names the tests, so
// case names must be unique and keep to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(ShopItem, PriceRange,
    ::testing::Values(PriceCase{"two_prices", {"9,99 €", "19,99 €"}, "9,99 € - 19,99 €"},
        PriceCase{"highest_first", {"19,99 €", "9,99 €"}, "9,99 € - 19,99 €"},
        PriceCase{"one_price", {"9,99 €"}, "9,99 €"}, PriceCase{"same_text_twice", {"9,99 €", "9,99 €"}, "9,99 €"},
        PriceCase{"ties_keep_the_first", {"4,99 EUR", "4.99 $"}, "4,99 EUR"},
        PriceCase{"price_without_digits", {"free", "9,99 €"}, "9,99 €"},
        PriceCase{"no_digits_at_all", {"free"}, ""},
        PriceCase{"never_lowest_at_999999", {"9999,99", "5,00"}, "5,00 - 9999,99"},
        PriceCase{"zero_never_highest", {"0,00", "5,00"}, "0,00 - 5,00"},
        PriceCase{"too_many_digits", {"99999999999999", "5,00"}, "5,00"}, PriceCase{"no_options", {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShopRecords, optionsOfOtherBackEndsAskTheListsBackEnd)
{
    // Product IDs are the project number followed by the option's position, here product.71,
    // product.72 and product.73. The web option in the middle asks for nothing, as it brings its
    // price "3" along.
    Poco::AutoPtr<ShopItem> film =
        new ShopItem(&storeList, *ServiceAccount::shopItem("Film", 7, {{"Store", ""}, {"Web", "3"}, {"Store", ""}}));
    Poco::AutoPtr<ShopItem> again = new ShopItem(&storeList, *ServiceAccount::shopItem("Film", 7, {{"Store", ""}}));

    // The second product.71 comes from the other item: an ID already requested is passed to the
    // back-end again.
    EXPECT_EQ(store.requested(), (std::vector<std::string>{"product.71", "product.73", "product.71"}));
    EXPECT_TRUE(film->licenses[1]->purchaseInformation);
    EXPECT_FALSE(film->licenses[0]->purchaseInformation);

    store.prices = {{"product.71", "2"}};
    Poco::AutoPtr<ShopItem> pricedNow = item({});
    Poco::AutoPtr<Zida::ShopItemVendorTaskDelegateImpl> task = Zida::ShopItemVendorTaskDelegateImpl::create();
    store.evaluatePendingRequests(task.get());
    ASSERT_TRUE(task->wait());
    // The store has no price for product.73, so this call drops that option and two of the three
    // remain. The range then joins the store's 2 with the web option's 3.
    film->updatePurchaseInformation(&store);

    ASSERT_EQ(film->licenses.size(), 2u);
    EXPECT_EQ(film->licenses[0]->vendorID, "product.71");
    EXPECT_EQ(film->priceRange, "2 - 3");
}

TEST_F(ShopRecords, aWebOptionNeedsItsPrice)
{
    Poco::JSON::Object::Ptr json = ServiceAccount::shopItem("Film", 7, {{"Web", "1"}});
    json->getArray("licenseTypes")->getObject(0)->remove("price");
    EXPECT_THROW(Poco::AutoPtr<ShopItem>(new ShopItem(&webList, *json)), Poco::Exception);

    // A store option can be built without a price, because its price is asked of the back-end
    // afterwards.
    Poco::JSON::Object::Ptr store = ServiceAccount::shopItem("Film", 7, {{"Store", "1"}});
    store->getArray("licenseTypes")->getObject(0)->remove("price");
    EXPECT_NO_THROW(Poco::AutoPtr<ShopItem>(new ShopItem(&webList, *store)));
}

TEST_F(ShopRecords, itemsNeedEveryKey)
{
    for (const char* key : {"title", "projectID", "imageURL", "detailURL", "rating", "trailerURL", "licenseTypes"}) {
        Poco::JSON::Object::Ptr json = ServiceAccount::shopItem("Film", 7, {{"Web", "1"}});
        // An empty Var leaves the key present but without a value. EXPECT_THROW also accepts
        // derived classes, so the test does not fix which Poco exception a key leads to.
        json->set(key, Poco::Dynamic::Var());
        EXPECT_THROW(Poco::AutoPtr<ShopItem>(new ShopItem(&webList, *json)), Poco::Exception) << key;
    }
}

struct DisplayCase {
    const char* text;
    int type;
};

class DisplayType : public ShopRecords, public ::testing::WithParamInterface<DisplayCase> {};

TEST_P(DisplayType, isReadFromItsExactName)
{
    Poco::JSON::Object::Ptr json = ServiceAccount::shopItemCategory(3, "Top", new Poco::JSON::Array);
    json->set("displayType", GetParam().text);
    Poco::AutoPtr<ShopItemCategory> category = new ShopItemCategory(&webList, *json);
    EXPECT_EQ(category->displayType, GetParam().type);
}

// The match is case-sensitive, and an unknown name is no error: "featured" and "Banner" both end
// up as 0, the value of "Default".
INSTANTIATE_TEST_SUITE_P(ShopItemCategory, DisplayType,
    ::testing::Values(DisplayCase{"Default", 0}, DisplayCase{"Featured", 1}, DisplayCase{"Web", 2},
        DisplayCase{"featured", 0}, DisplayCase{"Banner", 0}));

TEST_F(ShopRecords, bannerAndDisplayAddressesAreOptional)
{
    Poco::JSON::Object::Ptr json = ServiceAccount::shopItemCategory(3, "Top", new Poco::JSON::Array);
    json->set("bannerURL", Poco::Dynamic::Var());
    Poco::AutoPtr<ShopItemCategory> without = new ShopItemCategory(&webList, *json);
    // The same object is changed after the first record was built, so the empty addresses expected
    // below also show that a record reads its values during construction.
    json->set("bannerURL", "http://banner.example/1.png");
    json->set("displayURL", "http://shop.example/top");
    Poco::AutoPtr<ShopItemCategory> with = new ShopItemCategory(&webList, *json);

    EXPECT_EQ(without->bannerURL, "");
    EXPECT_EQ(without->displayURL, "");
    EXPECT_EQ(with->bannerURL, "http://banner.example/1.png");
    EXPECT_EQ(with->displayURL, "http://shop.example/top");
    EXPECT_EQ(with->id, 3);
    EXPECT_EQ(with->description, "All of Top");
    EXPECT_FALSE(with->hasMoreItems);
}

TEST_F(ShopRecords, aCategoryWithoutItemsIsMalformed)
{
    // Poco's getArray gives a null pointer for a missing key, and dereferencing that throws
    // NullPointerException. An empty array, as in the tests above, is valid.
    Poco::JSON::Object::Ptr json = ServiceAccount::shopItemCategory(3, "Top", new Poco::JSON::Array);
    json->remove("items");
    EXPECT_THROW(Poco::AutoPtr<ShopItemCategory>(new ShopItemCategory(&webList, *json)), Poco::NullPointerException);
}

struct ImageCase {
    const char* imageURL;
    const char* sized;
};

class ImageSize : public ShopRecords, public ::testing::WithParamInterface<ImageCase> {};

TEST_P(ImageSize, setsBothSizesInTheQuery)
{
    Poco::AutoPtr<ShopItem> film = item({});
    film->imageURL = GetParam().imageURL;
    EXPECT_EQ(film->getImageURLForSize(150), GetParam().sized);
}

// An empty address stays empty instead of gaining a query. Existing size parameters are matched
// without regard to case and changed in place, so "sizex=10" becomes "sizex=150" with its
// spelling, its position and the escaped "a%20b" kept. Missing ones are appended.
INSTANTIATE_TEST_SUITE_P(ShopItem, ImageSize,
    ::testing::Values(ImageCase{"", ""},
        ImageCase{"http://images.example/7.jpg?id=7", "http://images.example/7.jpg?id=7&SizeX=150&SizeY=150"},
        ImageCase{"http://images.example/7.jpg", "http://images.example/7.jpg?SizeX=150&SizeY=150"},
        ImageCase{"http://images.example/7.jpg?sizex=10&b=a%20b&SizeY=20",
            "http://images.example/7.jpg?sizex=150&b=a%20b&SizeY=150"}));

TEST_F(ShopRecords, anImageAddressThatIsNoURIFails)
{
    Poco::AutoPtr<ShopItem> film = item({});
    // The bracket opens an IPv6 host that is never closed, which Poco::URI refuses to parse.
    // Storing the address does not fail yet, since it is parsed when a size is asked for.
    film->imageURL = "http://[broken/7.jpg";
    EXPECT_THROW(film->getImageURLForSize(150), Poco::SyntaxException);
}

TEST(ShopItemVendorTask, aReportBeforeTheWaitEndsTheWaitAtOnce)
{
    Poco::AutoPtr<Zida::ShopItemVendorTaskDelegateImpl> task = Zida::ShopItemVendorTaskDelegateImpl::create();
    task->setTaskResult("receipt");
    task->onTaskFailed("declined");
    task->onTaskSucceeded(); // a second report changes nothing

    // True means that a report arrived, not that it was a success. The first report decides the
    // outcome, so the later success leaves the failure and its text in place.
    EXPECT_TRUE(task->wait());
    EXPECT_TRUE(task->failed());
    EXPECT_EQ(task->errorMessage(), "declined");
    EXPECT_EQ(task->result(), "receipt");
}

TEST(ShopItemVendorTask, cancellingEndsTheWaitAndALateReportIsHarmless)
{
    Zida::ShopItemVendorTaskDelegate* backEndView = nullptr;
    {
        Poco::AutoPtr<Zida::ShopItemVendorTaskDelegateImpl> task = Zida::ShopItemVendorTaskDelegateImpl::create();
        backEndView = task.get();
        // The cancellation may come before or during the wait, and false is expected either way.
        // The thread uses the local task by reference, so it must be joined before the scope ends.
        std::thread canceller([&] { task->cancel(); });
        EXPECT_FALSE(task->wait());
        canceller.join();
    }
    backEndView->onTaskSucceeded(); // the back-end's own reference keeps the object alive until now
}

TEST(ShopItemVendorWeb, evaluatesAtOnceAndHasNothingPending)
{
    Zida::ShopItemVendorWeb web;
    Poco::AutoPtr<Zida::ShopItemVendorTaskDelegateImpl> task = Zida::ShopItemVendorTaskDelegateImpl::create();
    web.evaluatePendingRequests(task.get());

    EXPECT_TRUE(task->wait());
    EXPECT_FALSE(task->failed());
    EXPECT_EQ(web.type(), "Web");
    EXPECT_FALSE(web.hasPendingTransactions());
    EXPECT_TRUE(web.getPendingTransactions().empty());
    // Null is the normal answer here, because web options carry their price in the JSON.
    EXPECT_FALSE(web.getPurchaseInformation("anything"));
}

} // namespace
