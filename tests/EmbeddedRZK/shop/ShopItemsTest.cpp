#include "net/ShopItemPurchase.h"
#include "net/ShopItemVendorWeb.h"
#include "net/ShopItems.h"

#include "ShopItemsTestSupport.h"
#include "ShopTestSupport.h"

#include <Poco/JSON/Parser.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

using VornTest::jsonObject;
using VornTest::ServiceAccount;
using Zida::ShopItems;
using Offer = std::vector<std::pair<std::string, std::string>>;

// The array shares the given objects instead of copying them, so a test has to finish altering an
// object before the offer is served.
Poco::JSON::Array::Ptr array(std::initializer_list<Poco::JSON::Object::Ptr> objects)
{
    Poco::JSON::Array::Ptr result = new Poco::JSON::Array;
    for (const auto& object : objects)
        result->add(object);
    return result;
}

class ShopItemsRun : public VornTest::ShopServiceFixture, public ::testing::Test {
protected:
    // Replaces the whole offer of the account, so a second call would not add to the first.
    void offer(const Poco::JSON::Array::Ptr& categories)
    {
        standIn.editAccount([&](ServiceAccount& account) { account.shopItems = categories; });
    }

    // The list keeps plain pointers to fixture members. That works because a test's local list is
    // destroyed at the end of the test body, before the fixture. The page size of 4 reappears as
    // maxCount=4 in the request.
    std::unique_ptr<ShopItems> list(Zida::ShopItemVendor& vendor)
    {
        auto items = std::make_unique<ShopItems>(&vendor, &manager, 0, 0, "");
        items->delegate = &delegate;
        items->serviceAccess = &access;
        items->pageSize = 4;
        return items;
    }

    // Joins category and item titles as "New/Film", so one comparison covers which entries
    // survived, their order and their category.
    std::vector<std::string> titles(const ShopItems& items) const
    {
        std::vector<std::string> result;
        for (const auto& category : items.categories())
            for (const auto& item : category->items)
                result.push_back(category->title + "/" + item->title);
        return result;
    }

    // standIn belongs to a base class and is therefore ready when its address is read here.
    VornTest::StandInServiceAccess access{standIn.baseURL()};
    VornTest::RecordingShopDelegate delegate;
    Zida::ShopItemVendorWeb web;
    VornTest::StoreVendor store;
};

TEST_F(ShopItemsRun, theWebBackEndKeepsOnlyWhatTheWebShopSells)
{
    offer(array({ServiceAccount::shopItemCategory(1, "New",
                     array({ServiceAccount::shopItem("Web film", 101, {{"Web", "9,99 EUR"}, {"Store", "x"}}),
                         ServiceAccount::shopItem("Store film", 102, {{"Store", "x"}})})),
        ServiceAccount::shopItemCategory(2, "Store only", array({ServiceAccount::shopItem("App", 103, {{"Store", "x"}})}))}));
    auto items = list(web);

    items->update();

    ASSERT_TRUE(delegate.waitForEnd());
    EXPECT_EQ(delegate.statuses(), (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(items->status(), ShopItems::Loaded);
    // Filtering works from the inside out: store options go first, then items left without an
    // option, then categories left without an item. "Store film" and the whole category "Store
    // only" disappear this way.
    EXPECT_EQ(titles(*items), std::vector<std::string>{"New/Web film"});
    const auto& film = items->categories()[0]->items[0];
    ASSERT_EQ(film->licenses.size(), 1u);
    EXPECT_EQ(film->licenses[0]->type, "Web");
    EXPECT_EQ(film->priceRange, "9,99 EUR");
    EXPECT_EQ(film->projectID, "101");
    EXPECT_EQ(standIn.lastRequest().target, "/api2/shop_items.json?maxCount=4&shopID=0&startIndex=0");
}

TEST_F(ShopItemsRun, nothingToBuyEndsInItsOwnStatus)
{
    offer(array({ServiceAccount::shopItemCategory(1, "Store only", array({ServiceAccount::shopItem("App", 103, {{"Store", "x"}})}))}));
    auto items = list(web);

    items->update();

    ASSERT_TRUE(delegate.waitForEnd());
    // The service call itself succeeded, so an offer that is empty after filtering ends in 6 and
    // not in the failure status 5.
    EXPECT_EQ(delegate.statuses(), (std::vector<int>{1, 2, 6}));
    EXPECT_TRUE(items->categories().empty());
}

TEST_F(ShopItemsRun, aFailedRunKeepsItsErrorUntilTheNextRun)
{
    offer(array({ServiceAccount::shopItemCategory(1, "New", array({ServiceAccount::shopItem("Film", 101, {{"Web", "1"}})}))}));
    standIn.failOperation("shop_items", VornTest::ServiceStandIn::serviceError(500, "The shop is closed"));
    auto items = list(web);

    items->update();
    ASSERT_TRUE(delegate.waitForEnd());
    EXPECT_EQ(delegate.statuses(), (std::vector<int>{1, 5}));
    // The service's text is searched for and not compared, which leaves room for other words
    // around it.
    EXPECT_NE(items->errorText().find("The shop is closed"), std::string::npos);

    standIn.clearFailures();
    items->update();
    // waitForEnd() would not do here: the record still ends with the failure of the first run, so
    // it could return before the second run has reported anything.
    ASSERT_TRUE(delegate.waitFor(ShopItems::Loaded));
    EXPECT_EQ(items->errorText(), "");
    EXPECT_EQ(delegate.statuses(), (std::vector<int>{1, 5, 1, 2, 4}));
}

TEST_F(ShopItemsRun, aMalformedOfferFailsTheRun)
{
    // The missing array makes building the category throw. The run has to turn that exception into
    // a status, as it happens away from the caller of update().
    Poco::JSON::Object::Ptr category = ServiceAccount::shopItemCategory(1, "New", array({}));
    category->remove("items");
    offer(array({category}));
    auto items = list(web);

    items->update();

    ASSERT_TRUE(delegate.waitForEnd());
    EXPECT_EQ(items->status(), ShopItems::Failed);
}

TEST_F(ShopItemsRun, withoutServiceAccessTheRunFails)
{
    auto items = list(web);
    // Cleared before update(), so the run meets the null pointer and reports a failure with a
    // text.
    items->serviceAccess = nullptr;

    items->update();

    ASSERT_TRUE(delegate.waitForEnd());
    EXPECT_EQ(items->status(), ShopItems::Failed);
    EXPECT_FALSE(items->errorText().empty());
}

TEST_F(ShopItemsRun, aStoreBackEndPricesItsProductsFromAnotherThread)
{
    offer(array({ServiceAccount::shopItemCategory(1, "New",
        array({ServiceAccount::shopItem("Film", 101, {{"Store", ""}, {"Store", ""}, {"Web", "1,00"}})}))}));
    // Prices are filled in before update(), because the store reads them without a lock while the
    // run is under way.
    store.prices = {{"product.1011", "4,99"}, {"product.1012", "14,99"}};
    auto items = list(store);

    items->update();

    ASSERT_TRUE(delegate.waitForEnd());
    EXPECT_EQ(store.requested(), (std::vector<std::string>{"product.1011", "product.1012"}));
    ASSERT_EQ(titles(*items), std::vector<std::string>{"New/Film"});
    // The web option brings its own price, whatever the back-end.
    EXPECT_EQ(items->categories()[0]->items[0]->licenses.size(), 3u);
    // By digits the three prices are 499, 1499 and 100, so the web option gives the low end and
    // the second store option the high end.
    EXPECT_EQ(items->categories()[0]->items[0]->priceRange, "1,00 - 14,99");
}

TEST_F(ShopItemsRun, aBackEndThatFailsFailsTheRun)
{
    store.evaluation = VornTest::StoreVendor::Report::Fail;
    auto items = list(store);

    items->update();

    ASSERT_TRUE(delegate.waitForEnd());
    EXPECT_EQ(delegate.statuses(), (std::vector<int>{1, 2, 5}));
    // The text given to onTaskFailed reaches the list unchanged, unlike the service error above,
    // which is only searched for.
    EXPECT_EQ(items->errorText(), "The store declined");
}

// Provides one store film with a known price. Its option survives the pricing step, so
// product.1011 can be found when pending transactions are matched and the run can end in 4.
class PendingTransactions : public ShopItemsRun {
protected:
    void SetUp() override
    {
        offer(array({ServiceAccount::shopItemCategory(1, "New",
            array({ServiceAccount::shopItem("Film", 101, {{"Store", ""}})}))}));
        store.prices = {{"product.1011", "4,99"}};
    }
};

TEST_F(PendingTransactions, knownProductsAreFinishedAndTheCatalogueUpdated)
{
    // Keys are product IDs and values are transaction IDs. Only the first product is in the offer,
    // so one of the two transactions is finished, and one catalogue update follows.
    store.pending = {{"product.1011", "tx-1"}, {"unknown", "tx-2"}};
    auto items = list(store);

    items->update();

    ASSERT_TRUE(delegate.waitForEnd());
    EXPECT_EQ(delegate.statuses(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(store.finished, 1);
    EXPECT_EQ(access.updates, 1);
    EXPECT_EQ(access.signedInClients, 1);
}

TEST_F(PendingTransactions, unknownProductsStayPending)
{
    store.pending = {{"unknown", "tx-2"}};
    auto items = list(store);

    items->update();

    ASSERT_TRUE(delegate.waitForEnd());
    EXPECT_EQ(store.finished, 0);
    // With nothing finished there is nothing new to fetch, so the catalogue is left alone.
    EXPECT_EQ(access.updates, 0);
}

TEST_F(PendingTransactions, errorsBecomeAMessageAndTheRunGoesOn)
{
    // Makes getPendingTransactions throw. The exception arrives as a message beside the statuses,
    // and the run still reaches 4, so trouble with old transactions does not hide the offer.
    store.pendingFails = true;
    auto items = list(store);

    items->update();

    ASSERT_TRUE(delegate.waitForEnd());
    EXPECT_EQ(delegate.statuses(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(delegate.messages(),
        (std::vector<std::pair<int, std::string>>{{ShopItems::PendingTransactionsFailed, "The store is not answering"}}));
}

TEST_F(PendingTransactions, areLeftAloneForListsOfASecondNumber)
{
    store.pending = {{"product.1011", "tx-1"}};
    // Built by hand because list() passes 0 as the fourth argument. With 1 there, status 3 is
    // skipped and the transaction stays open although its product is known.
    ShopItems items(&store, &manager, 0, 1, "");
    items.delegate = &delegate;
    items.serviceAccess = &access;

    items.update();

    ASSERT_TRUE(delegate.waitForEnd());
    EXPECT_EQ(delegate.statuses(), (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(store.finished, 0);
}

TEST_F(ShopItemsRun, restoredPurchasesUpdateTheCatalogue)
{
    auto items = list(web);
    // No update() comes before this, and the counters are read straight after the call, so the
    // work must be done by the time it returns.
    items->processRestoreSignature("signature");
    EXPECT_EQ(access.signedInClients, 1);
    EXPECT_EQ(access.updates, 1);
}

TEST_F(ShopItemsRun, sameStatusNotifiesNobody)
{
    auto items = list(web);
    items->setStatus(ShopItems::Loading);
    // A repeated status is swallowed, which is why three calls leave two entries. setStatus
    // notifies on the calling thread, so no wait is needed.
    items->setStatus(ShopItems::Loading);
    items->setStatus(ShopItems::Failed);
    EXPECT_EQ(delegate.statuses(), (std::vector<int>{1, 5}));
}

TEST_F(ShopItemsRun, findsTheFirstOptionOfAProductId)
{
    Poco::JSON::Object::Ptr first = ServiceAccount::shopItem("First", 101, {{"Web", "1"}});
    Poco::JSON::Object::Ptr second = ServiceAccount::shopItem("Second", 102, {{"Web", "2"}});
    // Gives the second item the ID that the first one already has, so the lookup has two
    // candidates and must take the one from the earlier category.
    second->getArray("licenseTypes")->getObject(0)->set("vendorID", "product.1011");
    offer(array({ServiceAccount::shopItemCategory(1, "A", array({first})), ServiceAccount::shopItemCategory(2, "B", array({second}))}));
    auto items = list(web);
    items->update();
    ASSERT_TRUE(delegate.waitForEnd());

    Poco::AutoPtr<Zida::ShopItem> item;
    Poco::AutoPtr<Zida::ShopItemLicenseInfo> license;
    ASSERT_TRUE(items->findItemByVendorId("product.1011", item, license));
    EXPECT_EQ(item->title, "First");
    EXPECT_EQ(license->licenseID, 1011);
    // IDs are compared with case. A failed lookup leaves both output pointers as they were, so
    // callers have to check the result before they use them.
    EXPECT_FALSE(items->findItemByVendorId("PRODUCT.1011", item, license));
    EXPECT_EQ(item->title, "First");
}

TEST_F(ShopItemsRun, anUpdateCannotStartWhileOneRuns)
{
    store.evaluation = VornTest::StoreVendor::Report::Never;
    auto items = list(store);
    items->update();
    // Waiting for this status makes sure that the first run is parked at the silent store. Without
    // it the second update() might not meet a running one.
    ASSERT_TRUE(delegate.waitFor(ShopItems::EvaluatingPurchaseInformation));

    EXPECT_THROW(items->update(), Poco::SystemException);
}

TEST_F(ShopItemsRun, aPurchaseCannotStartWhileOneRuns)
{
    store.purchase = VornTest::StoreVendor::Report::Never;
    auto items = list(store);
    auto purchase = [&] {
        auto* next = new Zida::ShopItemPurchase;
        next->item = new Zida::ShopItem(items.get(), *ServiceAccount::shopItem("Film", 101, {{"Store", ""}}));
        next->license = next->item->licenses[0];
        return next;
    };
    items->startPurchase(purchase());
    // A purchase that was started belongs to the list, but a refused one stays with the caller.
    // The unique_ptr therefore keeps ownership and only get() is passed.
    std::unique_ptr<Zida::ShopItemPurchase> second(purchase());

    EXPECT_THROW(items->startPurchase(second.get()), Poco::SystemException);
}

// Tearing a list down while its threads wait or work.
class ShopItemsTeardown : public ShopItemsRun {};

TEST_F(ShopItemsTeardown, endsAnUpdateWaitingForTheBackEnd)
{
    store.evaluation = VornTest::StoreVendor::Report::Never;
    auto items = list(store);
    items->update();
    ASSERT_TRUE(delegate.waitFor(ShopItems::EvaluatingPurchaseInformation));

    // The store never answers, so this returns only if the destructor cancels the wait. The
    // cancelled run reports no further status, neither 4 nor 5.
    items.reset();

    EXPECT_EQ(delegate.statuses(), (std::vector<int>{1, 2}));
    store.reportLate(); // the store reports to a list that is gone
}

TEST_F(ShopItemsTeardown, endsAPurchaseWaitingForTheBackEnd)
{
    store.purchase = VornTest::StoreVendor::Report::Never;
    VornTest::RecordingPurchaseDelegate told;
    auto items = list(store);
    auto* purchase = new Zida::ShopItemPurchase;
    purchase->item = new Zida::ShopItem(items.get(), *ServiceAccount::shopItem("Film", 101, {{"Store", ""}}));
    purchase->license = purchase->item->licenses[0];
    purchase->delegate = &told;
    items->startPurchase(purchase);
    // Spins until the store has been asked, so that the teardown meets a purchase already handed
    // to the back-end and not one that is still starting.
    while (store.purchases == 0)
        std::this_thread::yield();

    items.reset();

    // A purchase cut off by the teardown is reported neither as completed nor as failed.
    EXPECT_EQ(told.statuses(), (std::vector<std::pair<int, std::string>>{{0, ""}}));
    store.reportLate();
}

TEST_F(ShopItemsTeardown, waitsForAServiceCallInFlight)
{
    // Timespan takes seconds and microseconds, so answers are held back for 0.2 seconds. That
    // leaves time to destroy the list while the call is still open.
    standIn.setDelay(Poco::Timespan(0, 200000));
    auto items = list(web);
    items->update();
    ASSERT_TRUE(delegate.waitFor(ShopItems::Loading));

    items.reset();

    // The answer that arrives during the teardown is not processed further, or a 2 would follow
    // the 1.
    EXPECT_EQ(delegate.statuses(), (std::vector<int>{1}));
}

TEST_F(ShopItemsTeardown, ofAListThatNeverRanIsImmediate)
{
    auto items = list(web);
    items.reset();
    EXPECT_TRUE(delegate.statuses().empty());
}

// Purchases of one option.
class ShopItemsPurchase : public ShopItemsRun {
protected:
    // Builds the item directly from JSON, so purchase tests need no loaded offer. The result is a
    // plain pointer because startPurchase() takes it over, and a test may still change it before
    // that.
    Zida::ShopItemPurchase* purchaseOf(ShopItems& items, const std::string& type)
    {
        auto* purchase = new Zida::ShopItemPurchase;
        purchase->item = new Zida::ShopItem(&items, *ServiceAccount::shopItem("Film", 101, {{type, "4,99"}}));
        purchase->license = purchase->item->licenses[0];
        purchase->delegate = &told;
        return purchase;
    }

    VornTest::RecordingPurchaseDelegate told;
};

TEST_F(ShopItemsPurchase, ofAWebOptionOnlyCompletes)
{
    auto items = list(store);
    items->startPurchase(purchaseOf(*items, "Web"));

    ASSERT_TRUE(told.waitForEnd());
    // Status 0 is missing because a web option never goes to the back-end, even though this list
    // has a store. What remains is the catalogue update.
    EXPECT_EQ(told.statuses(), (std::vector<std::pair<int, std::string>>{{1, ""}, {2, ""}}));
    EXPECT_EQ(store.purchases, 0);
    EXPECT_EQ(store.finished, 0);
    EXPECT_EQ(access.updates, 1);
}

TEST_F(ShopItemsPurchase, throughAStoreFinishesItsTransactions)
{
    auto items = list(store);
    items->startPurchase(purchaseOf(*items, "Store"));

    ASSERT_TRUE(told.waitForEnd());
    // The back-end's part comes first, and its transaction is finished after the store has
    // reported success.
    EXPECT_EQ(told.statuses(), (std::vector<std::pair<int, std::string>>{{0, ""}, {1, ""}, {2, ""}}));
    EXPECT_EQ(store.purchases, 1);
    EXPECT_EQ(store.finished, 1);
    EXPECT_EQ(access.signedInClients, 1);
}

TEST_F(ShopItemsPurchase, goesOnWithoutStoredCredentials)
{
    // Makes createContentHelper return null for a signed-in client. The purchase has to cope with
    // that null and still update the catalogue.
    access.credentials = false;
    auto items = list(store);
    items->startPurchase(purchaseOf(*items, "Web"));

    ASSERT_TRUE(told.waitForEnd());
    EXPECT_EQ(told.statuses().back().first, 2);
    EXPECT_EQ(access.updates, 1);
}

TEST_F(ShopItemsPurchase, declinedByTheStoreFails)
{
    store.purchase = VornTest::StoreVendor::Report::Fail;
    auto items = list(store);
    items->startPurchase(purchaseOf(*items, "Store"));

    ASSERT_TRUE(told.waitForEnd());
    ASSERT_EQ(told.statuses().size(), 2u);
    EXPECT_EQ(told.statuses()[1].first, 4);
    // The store's reason is passed on inside the failure text, and no catalogue update follows a
    // declined purchase.
    EXPECT_NE(told.statuses()[1].second.find("The store declined"), std::string::npos);
    EXPECT_EQ(access.updates, 0);
}

TEST_F(ShopItemsPurchase, withoutOptionFails)
{
    auto items = list(store);
    Zida::ShopItemPurchase* purchase = purchaseOf(*items, "Web");
    // The item stays set and only the option is missing. The purchase fails with a single status,
    // before any 0 or 1.
    purchase->license.reset();
    items->startPurchase(purchase);

    ASSERT_TRUE(told.waitForEnd());
    EXPECT_EQ(told.statuses().size(), 1u);
    EXPECT_EQ(told.statuses()[0].first, 4);
}

TEST_F(ShopItemsPurchase, ofAStoreOptionThroughTheWebBackEndFailsInsteadOfWaiting)
{
    auto items = list(web);
    items->startPurchase(purchaseOf(*items, "Store"));

    ASSERT_TRUE(told.waitForEnd());
    // The web back-end cannot sell a store option, so it has to report a failure. If it stayed
    // silent, waitForEnd() above would run into its time limit.
    EXPECT_EQ(told.statuses().back().first, 4);
}

} // namespace
