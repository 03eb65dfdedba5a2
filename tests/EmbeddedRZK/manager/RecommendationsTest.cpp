#include "CloudTestSupport.h"

#include "manager/ContentManagerDelegate.h"
#include "net/ContentHelperSOAP.h"
#include "net/ShopItemVendorWeb.h"
#include "net/ShopItems.h"
#include "net/ShopList.h"

#include <Poco/DateTimeFormat.h>
#include <Poco/DateTimeFormatter.h>
#include <Poco/Event.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

using Zida::ContentManager;

namespace {

// Poco counts time in microseconds, so an hour is 3600 * 1,000,000 = 3,600,000,000 units, more
// than a 32-bit integer holds.
const Poco::Timestamp::TimeDiff HOUR = 3600LL * Poco::Timestamp::resolution();

// The status events and list resets a window would see.
class WindowListener : public Zida::ContentManagerDelegate {
public:
    explicit WindowListener(ContentManager& manager)
        : ContentManagerDelegate(manager, true, false)
    {
    }
    // Ends the subscription while the counter, the event and the list of this class still exist.
    ~WindowListener() override { unsubscribe(); }

    void onContentItemChanged(const Zida::ContentItemChange& change) override
    {
        // Other item changes are skipped so that they neither count as resets nor wake a waiting
        // test.
        if (change.type != Zida::ContentItemChange::ListReset)
            return;
        // The counter goes up before the signal, so a woken test reads a count that includes this
        // reset.
        ++resets;
        reset.set();
    }
    void onStatusChanged(const ContentManager::Status& status) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        statuses.push_back(status);
    }

    std::vector<int> statusEvents() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return statuses;
    }

    std::atomic<int> resets{0};
    // Resets that arrive before a wait merge into one wake-up, which is why the exact number is
    // kept in resets.
    Poco::Event reset{Poco::Event::EVENT_AUTORESET};

private:
    mutable std::mutex mutex;
    std::vector<int> statuses;
};

class Recommendations : public VornTest::CloudManager {
protected:
    Recommendations()
    {
        // The account is filled before signing in, so that the service can already answer with the
        // shop, the film and the post. The post is dated now.
        standIn.editAccount([](VornTest::ServiceAccount& account) {
            account.shops->add(VornTest::ServiceAccount::shopRecord(1, "Film Shop", false));
            Poco::JSON::Array::Ptr items = new Poco::JSON::Array;
            items->add(VornTest::ServiceAccount::shopItem("A film", 101, {{"Web", "9,99 EUR"}}));
            account.shopItems->add(VornTest::ServiceAccount::shopItemCategory(1, "New", items));
            Poco::JSON::Object::Ptr post = new Poco::JSON::Object;
            post->set("publishDate",
                Poco::DateTimeFormatter::format(Poco::Timestamp(), Poco::DateTimeFormat::ISO8601_FORMAT));
            post->set("title", "Welcome");
            post->set("internalURL", "http://news.example/1");
            post->set("webURL", "http://news.example/1/web");
            account.news->add(post);
        });
        signIn();
    }

    void storeShops()
    {
        const std::unique_ptr<Zida::ContentHelperSOAP> client(
            manager().createContentHelper(ContentManager::LoginWhenAvailable));
        Zida::ShopList(manager(), false).onlineUpdate(client.get(), "Web");
    }

    // Switched on while an update runs (so that switching starts none), then
    // brought in line by that update on a ready manager.
    void switchOnAndUpdate()
    {
        // The order matters: on a manager that is already Ready, the flag change would itself move
        // it to Updating. Here the flag is only stored, and the call at the end does the update's
        // work in the test's own thread.
        manager().setShopItemVendor(&vendor);
        manager().setRecommendationsEnabled(true);
        manager().setStatus(ContentManager::Ready);
        manager().updateRecommendations();
    }

    // Waits for the list reset after which the recommendations are there
    // (another reset, owed from before, may come first).
    Zida::ShopItems* waitForRecommendations()
    {
        // A reset does not prove that the list is there, so after each one the manager is asked
        // again, up to ten times. Null means that 20 seconds passed without a reset or that ten
        // resets brought no list.
        for (int attempt = 0; attempt < 10; ++attempt) {
            if (!window.reset.tryWait(20000))
                return nullptr;
            if (Zida::ShopItems* recommended = manager().getRecommendedItems())
                return recommended;
        }
        return nullptr;
    }

    Zida::ShopItemVendorWeb vendor;
    // Destroyed before the manager in the base class, so it can still unsubscribe.
    WindowListener window{manager()};
};

TEST_F(Recommendations, switchingWhileReadyStartsOneUpdate)
{
    manager().setStatus(ContentManager::Ready);
    manager().setRecommendationsEnabled(true);
    EXPECT_TRUE(manager().recommendationsEnabled());
    EXPECT_EQ(manager().status(), ContentManager::Updating);
    // Setting the same value again must not start a second update, so the list below holds just
    // one Updating.
    manager().setRecommendationsEnabled(true);
    EXPECT_EQ(window.statusEvents(), (std::vector<int>{ContentManager::Ready, ContentManager::Updating}));
}

TEST_F(Recommendations, switchingWhileUpdatingOnlyStoresTheFlag)
{
    // After signing in the manager is not Ready yet, so the flag changes without a status event.
    manager().setRecommendationsEnabled(true);
    EXPECT_TRUE(manager().recommendationsEnabled());
    EXPECT_TRUE(window.statusEvents().empty());
}

TEST_F(Recommendations, loadedRecommendationsAnnounceThemselvesWithAListReset)
{
    storeShops();
    switchOnAndUpdate();
    Zida::ShopItems* recommended = waitForRecommendations();
    // ASSERT stops the test here, since the lines below use the pointer, the first category and
    // the first request.
    ASSERT_NE(recommended, nullptr);
    ASSERT_FALSE(recommended->categories().empty());
    EXPECT_EQ(recommended->categories().front()->items.at(0)->title, "A film");
    const auto requests = requestsOf("shop_items");
    ASSERT_EQ(requests.size(), 1u);
    // One request is expected, for at most four items from the start of the list, with shop id 0
    // although the stored shop has id 1.
    EXPECT_NE(requests[0].target.find("maxCount=4"), std::string::npos) << requests[0].target;
    EXPECT_NE(requests[0].target.find("shopID=0"), std::string::npos) << requests[0].target;
    EXPECT_NE(requests[0].target.find("startIndex=0"), std::string::npos) << requests[0].target;
    ASSERT_EQ(manager().blogPosts().posts().size(), 1u);
    EXPECT_EQ(manager().blogPosts().posts()[0].title, "Welcome");
}

TEST_F(Recommendations, anExistingListIsKeptByTheNextUpdate)
{
    storeShops();
    switchOnAndUpdate();
    Zida::ShopItems* first = waitForRecommendations();
    ASSERT_NE(first, nullptr);
    manager().updateRecommendations();
    // The same pointer and a request count still at one show that the list was kept and not loaded
    // anew.
    EXPECT_EQ(manager().getRecommendedItems(), first);
    EXPECT_EQ(requestsOf("shop_items").size(), 1u);
}

TEST_F(Recommendations, withoutStoredShopsNoListIsMadeButTheNewsAreLoaded)
{
    // The shops are left out on purpose. The news are checked without a wait, so they must be
    // loaded when updateRecommendations() returns.
    switchOnAndUpdate();
    EXPECT_EQ(manager().getRecommendedItems(), nullptr);
    EXPECT_TRUE(requestsOf("shop_items").empty());
    EXPECT_EQ(manager().blogPosts().posts().size(), 1u);
}

TEST_F(Recommendations, withoutAVendorNoListIsMade)
{
    storeShops();
    // Shops, flag and status are in place, which leaves the missing vendor as the only reason for
    // no list.
    manager().setRecommendationsEnabled(true);
    manager().setStatus(ContentManager::Ready);
    manager().updateRecommendations();
    EXPECT_EQ(manager().getRecommendedItems(), nullptr);
    EXPECT_TRUE(requestsOf("shop_items").empty());
}

TEST_F(Recommendations, switchingOffDropsTheListWithOneResetAndEmptiesTheNews)
{
    storeShops();
    switchOnAndUpdate();
    ASSERT_NE(waitForRecommendations(), nullptr);
    // Taken after the list has arrived, so that earlier resets do not count towards the one
    // expected below.
    const int resetsBefore = window.resets;

    manager().setRecommendationsEnabled(false);
    // Switching off on a ready manager starts an update as switching on does. The test then plays
    // that update's part by hand.
    ASSERT_EQ(manager().status(), ContentManager::Updating);
    manager().updateRecommendations();
    // The update ends; the reset it owed goes out with the return to Ready.
    manager().setStatus(ContentManager::Ready);

    // Dropping the list owes one reset, which is held back during the update, so the count may
    // rise by exactly one.
    EXPECT_EQ(window.resets, resetsBefore + 1);
    EXPECT_EQ(manager().getRecommendedItems(), nullptr);
    EXPECT_TRUE(manager().blogPosts().posts().empty());
}

TEST_F(Recommendations, nothingHappensBeforeTheManagerIsInitialised)
{
    // Shops, vendor and flag are all supplied afterwards, so the status alone has to keep both the
    // shop and the news requests from being sent.
    manager().setStatus(ContentManager::Initialising);
    storeShops();
    manager().setShopItemVendor(&vendor);
    manager().setRecommendationsEnabled(true);
    manager().updateRecommendations();
    EXPECT_TRUE(requestsOf("shop_items").empty());
    EXPECT_TRUE(requestsOf("blog_articles").empty());
}

// A status and a number of hours since the last catalogue load, with whether activity then starts
// an update.
struct Activity {
    const char* name;
    ContentManager::Status status;
    int hoursIdle;
    bool updates;
};

void PrintTo(const Activity& activity, std::ostream* out)
{
    *out << activity.name;
}

class UserActivity : public VornTest::CloudManager, public ::testing::WithParamInterface<Activity> {};

TEST_P(UserActivity, startsAnUpdateOnlyAfterTwelveIdleHoursWhenReady)
{
    // Set before the listener exists, so that this change is not among the recorded events.
    manager().setStatus(GetParam().status);
    WindowListener window(manager());
    // The time of the activity is passed in, so twelve idle hours are tested without waiting: the
    // last load plus 12 * HOUR.
    manager().reportUserActivity(manager().lastCatalogueLoad() + GetParam().hoursIdle * HOUR);
    // A started update runs on the manager's pool and returns to Ready.
    manager().waitForTasks();
    // A started update shows as Updating followed by Ready; otherwise no status event may appear
    // at all.
    const std::vector<int> expected = GetParam().updates
        ? std::vector<int>{ContentManager::Updating, ContentManager::Ready}
        : std::vector<int>{};
    EXPECT_EQ(window.statusEvents(), expected);
}

// Eleven and twelve hours fix the limit, which itself already counts as long enough. The other two
// cases reach it in a status other than Ready and must start nothing.
INSTANTIATE_TEST_SUITE_P(Cases, UserActivity,
    ::testing::Values(Activity{"elevenHours", ContentManager::Ready, 11, false},
        Activity{"twelveHours", ContentManager::Ready, 12, true},
        Activity{"twelveHoursWhileUpdating", ContentManager::Updating, 12, false},
        Activity{"twelveHoursWhileInitialising", ContentManager::Initialising, 12, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
