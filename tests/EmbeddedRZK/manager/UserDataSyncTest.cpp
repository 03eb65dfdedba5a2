#include "CloudTestSupport.h"

#include "item/Annotations.h"
#include "item/ContentItem.h"
#include "manager/UserData.h"
#include "net/ContentHelperSOAP.h"
#include "net/SOAPException.h"
#include "support/Polling.h"

#include <Poco/Data/Session.h>
#include <Poco/Data/Statement.h>
#include <Poco/DateTimeFormat.h>
#include <Poco/DateTimeFormatter.h>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Poco::Data::Keywords;

namespace {

using VornTest::ServiceAccount;
using VornTest::ServiceCloudRecord;
using Zida::ContentItem;
using Zida::ContentManager;

// Later than 1970, the "since" of a first exchange, and older than the rows the tests write
// locally.
const Poco::Timestamp lastWeek = Poco::Timestamp() - Poco::Timespan(7, 0, 0, 0, 0);

class UserDataSync : public VornTest::CloudManager {
protected:
    void SetUp() override
    {
        signIn();
        // From here on a call without the access token is refused, so a successful sync also shows
        // that the token was attached.
        standIn.editAccount([](ServiceAccount& account) { account.requireAuthorization = true; });
    }

    ContentItem* addItem(const std::string& contentId)
    {
        auto* item = new ContentItem(&manager());
        // Ties records to the item: "12345/rating" belongs to the item whose ContentId is the part
        // before the slash.
        item->ContentId = contentId;
        item->ProjectId = 5;
        manager().addItem(item, true);
        return item;
    }

    void serviceHas(const std::vector<ServiceCloudRecord>& records)
    {
        // Replaces the account's records instead of adding to them.
        standIn.editAccount([&](ServiceAccount& account) { account.cloudData = records; });
    }

    std::vector<ServiceCloudRecord> serviceRecords() const { return standIn.accountCopy().cloudData; }

    bool serviceHasRecord(const std::string& id, const std::string& data) const
    {
        const auto records = serviceRecords();
        return std::any_of(records.begin(), records.end(),
            [&](const ServiceCloudRecord& r) { return r.ID == id && r.data == data; });
    }

    // Returns -1 if no exchange has been recorded: a SELECT without rows leaves the bound
    // variables as they were, so version then keeps the caller's value too.
    Poco::Int64 syncRow(int& version)
    {
        Poco::Int64 seconds = -1;
        Poco::Data::Session session(manager().getSession());
        session << "SELECT lastSync, version FROM Sync WHERE type='UserCloudData'", into(seconds), into(version), now;
        return seconds;
    }

    Zida::UserData& data() { return *manager().userData(); }
};

TEST_F(UserDataSync, sendsLocalChangesAndAppliesWhatTheServiceReturns)
{
    ContentItem* item = addItem("12345");
    data().write("777/rating", "4", true);
    {
        // The inner block gives up the lock and the session before sync needs the database.
        Poco::Mutex::ScopedLock lock(manager().databaseLock());
        Poco::Data::Session session(manager().getSession());
        Zida::Annotations::createOrUpdate(session, 42, Poco::Timestamp(), std::string(R"({"id": 3, "note": "mine"})"));
    }
    // "99/rating" names an item the manager doesn't have; its value must be stored all the same.
    // Annotations carry a bare number as ID, and 43 differs from the local 42, so both should
    // exist afterwards.
    serviceHas({{"12345/Visibility", "1", lastWeek, "User"}, {"12345/rating", "5", lastWeek, "User"},
        {"__global/playShuffle", "1", lastWeek, "User"}, {"99/rating", "2", lastWeek, "User"},
        {"43", R"({"id": 7, "note": "theirs"})", lastWeek, "Annotation"}});

    ASSERT_TRUE(data().sync(nullptr));

    const auto exchanges = requestsOf("cloud_data");
    ASSERT_EQ(exchanges.size(), 1u);
    // Nothing has been exchanged yet, so the request asks for everything since 1970.
    EXPECT_EQ(bodyOf(exchanges[0])->getValue<std::string>("since"), "1970-01-01T00:00:00Z");
    EXPECT_EQ(exchanges[0].headers.get("Authorization", ""), "Bearer access-token-1");
    EXPECT_TRUE(serviceHasRecord("777/rating", "4"));
    // The note was written with other spacing; the JSON is parsed and written out anew on its way
    // to the service.
    EXPECT_TRUE(serviceHasRecord("42", R"({ "id" : 3, "note" : "mine" })"));

    EXPECT_EQ(data().read("12345/Visibility"), "1");
    EXPECT_EQ(data().read("__global/playShuffle"), "1");
    EXPECT_EQ(data().read("99/rating"), "2");
    EXPECT_EQ(item->Visibility, ContentItem::Hidden);
    // The local annotation 42 plus the received 43.
    EXPECT_EQ(rowCount("Annotations2"), 2);
    int version = 0;
    EXPECT_GT(syncRow(version), 0);
    EXPECT_EQ(version, 1);

    // The exchange ran before the manager was set to Ready, so the list reset is checked after
    // that change. Several received records must add up to one reset.
    manager().setStatus(ContentManager::Ready);
    EXPECT_EQ(listResets(), 1);
}

TEST_F(UserDataSync, aReturnedValueIsStoredWithItsDateAndRefreshesItsItemOnce)
{
    manager().setStatus(ContentManager::Ready);
    ContentItem* item = addItem("12345");
    // Forgets the notifications from adding the item, which would otherwise be counted below.
    changes.clear();
    serviceHas({{"12345/LastAccess", "2021-04-14T10:00:00Z", lastWeek, "User"},
        {"12345/rating", "3", lastWeek, "User"}});

    ASSERT_TRUE(data().sync(nullptr));

    // 1618394400 is 2021-04-14T10:00:00Z in seconds since 1970.
    EXPECT_EQ(item->LastAccessDate.load().epochTime(), 1618394400);
    int itemChanges = 0;
    for (const auto& change : changes)
        itemChanges += change.item == item ? 1 : 0;
    // Two records arrived for this item, but it must be announced once and not once per record.
    EXPECT_EQ(itemChanges, 1);
    EXPECT_EQ(listResets(), 1);
    Poco::Int64 modified = 0;
    Poco::Data::Session session(manager().getSession());
    session << "SELECT modified FROM UserData WHERE name='12345/rating'", into(modified), now;
    // The row keeps the date the service sent, in whole seconds, and not the time of the exchange.
    EXPECT_EQ(modified, lastWeek.epochTime());
}

TEST_F(UserDataSync, valuesOfNoKnownItemRefreshNothing)
{
    manager().setStatus(ContentManager::Ready);
    // Neither key leads to an item: one is a global setting, the other names an unknown ContentId.
    // The exchange succeeds but the list stays as it is.
    serviceHas({{"__global/playRepeat", "1", lastWeek, "User"}, {"55/rating", "1", lastWeek, "User"}});
    ASSERT_TRUE(data().sync(nullptr));
    EXPECT_EQ(listResets(), 0);
}

TEST_F(UserDataSync, theNextExchangeSendsOnlyLaterChanges)
{
    data().write("1/rating", "2", true);
    ASSERT_TRUE(data().sync(nullptr));
    // Makes the second exchange the first entry in the log, which at(0) relies on below.
    standIn.clearLog();
    // The exchange stores a time a second early, so a write in the same
    // second is sent again next time.
    data().write("2/rating", "5", true);

    ASSERT_TRUE(data().sync(nullptr));

    const auto body = bodyOf(requestsOf("cloud_data").at(0));
    // The first exchange stored its time, so this one no longer starts at 1970.
    EXPECT_NE(body->getValue<std::string>("since"), "1970-01-01T00:00:00Z");
    std::vector<std::string> sent;
    for (const auto& record : *body->getArray("data"))
        sent.push_back(record.extract<Poco::JSON::Object::Ptr>()->getValue<std::string>("ID"));
    EXPECT_NE(std::find(sent.begin(), sent.end(), "2/rating"), sent.end());
}

TEST_F(UserDataSync, withoutAStoredAccountNothingIsExchanged)
{
    // Signed out through the library, which keeps the account's login at
    // hand: a row deleted behind its back is not looked for again.
    manager().doLogout();
    standIn.clearLog();
    EXPECT_FALSE(data().sync(nullptr));
    // Not even a version check may go out.
    EXPECT_TRUE(standIn.requests().empty());
}

// An answer that isn't a usable service reply: an HTML page, or a JSON content type with nothing
// in it. For these sync returns false instead of throwing.
struct FailureReply {
    int status;
    const char* contentType;
    const char* body;
};

void PrintTo(const FailureReply& reply, std::ostream* os)
{
    *os << reply.status << " " << reply.contentType;
}

class UnreachableService : public UserDataSync, public ::testing::WithParamInterface<FailureReply> {};

TEST_P(UnreachableService, appliesNothingAndKeepsTheSyncTime)
{
    serviceHas({{"1/rating", "5", lastWeek, "User"}});
    standIn.failOperation("cloud_data", VornTest::standInReply(GetParam().status, GetParam().body, GetParam().contentType));

    EXPECT_FALSE(data().sync(nullptr));

    EXPECT_EQ(data().read("1/rating"), "");
    int version = 0;
    // The time must stay unset, or the next exchange would ask for too short a period and miss the
    // record.
    EXPECT_EQ(syncRow(version), -1);
}

INSTANTIATE_TEST_SUITE_P(Failures, UnreachableService,
    ::testing::Values(FailureReply{503, "text/html", "<html>busy</html>"}, FailureReply{502, "application/json", ""}));

TEST_F(UserDataSync, aServiceErrorReachesTheCaller)
{
    // Unlike the replies above, this is a well-formed error from the service itself, so it is
    // thrown to the caller and not reduced to false.
    standIn.failOperation("cloud_data", VornTest::ServiceStandIn::serviceError(500, "Quota exceeded"));
    EXPECT_THROW(data().sync(nullptr), Zida::SOAPException);
}

TEST_F(UserDataSync, anUnreadableAnnotationUndoesTheWholeExchange)
{
    // The valid rating comes first in the list, so finding it missing afterwards shows that
    // nothing of a half-good exchange is kept. The annotation fails because its ID must parse as a
    // number.
    serviceHas({{"1/rating", "5", lastWeek, "User"}, {"not a number", "{}", lastWeek, "Annotation"}});
    EXPECT_THROW(data().sync(nullptr), Poco::SyntaxException);
    EXPECT_EQ(data().read("1/rating"), "");
    int version = 0;
    EXPECT_EQ(syncRow(version), -1);
}

TEST_F(UserDataSync, aGivenClientIsUsedAsItIs)
{
    // The client made here carries no token, which the service would refuse under the setting made
    // in SetUp.
    standIn.editAccount([](ServiceAccount& account) { account.requireAuthorization = false; });
    Zida::ContentHelperSOAP client(standIn.baseURL());
    ASSERT_TRUE(data().sync(&client));
    // With a client of its own, sync doesn't check the version first. The missing header shows
    // that it adds no sign-in either.
    EXPECT_TRUE(requestsOf("check_version").empty());
    EXPECT_EQ(requestsOf("cloud_data").at(0).headers.get("Authorization", ""), "");
}

TEST_F(UserDataSync, theBackgroundThreadExchangesThroughItsOwnClient)
{
    serviceHas({{"1/rating", "5", lastWeek, "User"}});
    data().syncAsync();
    // syncAsync just wakes the thread and returns, so the value has to be polled for.
    ASSERT_TRUE(VornTest::waitUntil([&] { return !data().read("1/rating").empty(); }));
    EXPECT_EQ(data().read("1/rating"), "5");
}

} // namespace
