/*
 * Tests a subscription in two stages: ContentSubscription is built from the service's JSON object,
 * and lists of subscriptions go into the Subscriptions table and come back through the manager's
 * getSubscriptions. serviceRecord supplies one complete object, which the parsing tests use as it
 * is or spoil one key at a time. The table tests start from a database that the fixture
 * initialises, and write their rows with direct SQL over one of the manager's sessions, so no
 * update task has to run.
 */
#include "ManagerTestSupport.h"

#include "manager/ContentSubscriptionTypeHandler.h"

#include <Poco/Data/Session.h>
#include <Poco/Data/Statement.h>
#include <Poco/JSON/Object.h>

#include <gtest/gtest.h>

using namespace Poco::Data::Keywords;
using Zida::ContentSubscription;

namespace {

// Poco timestamps count microseconds, so at(1618394400) multiplies by a resolution of 1000000 and
// gives 2021-04-14T10:00:00Z.
Poco::Timestamp at(Poco::Int64 seconds)
{
    return Poco::Timestamp(seconds * Poco::Timestamp::resolution());
}

Poco::JSON::Object::Ptr serviceRecord()
{
    Poco::JSON::Object::Ptr record = new Poco::JSON::Object;
    record->set("ID", 7);
    record->set("Title", "Monthly");
    record->set("Description", "All films");
    record->set("NextBillingDate", "2021-04-14T10:00:00Z");
    // The charge is in hundredths of the currency unit: 999 has to be read as 9.99.
    record->set("ChargeForNextBillingDate", 999);
    record->set("Currency", "EUR");
    record->set("NextRenewalDue", "2021-05-01T00:00:00+02:00");
    record->set("CancelationDate", "2021-06-30T23:59:59Z");
    record->set("Status", "Active");
    // False although the status is "Active", so a flag derived from the status would be noticed.
    record->set("Active", false);
    return record;
}

ContentSubscription subscription(std::uint32_t id, const std::string& title)
{
    ContentSubscription s;
    s.id = id;
    s.title = title;
    return s;
}

class Subscriptions : public ::testing::Test {
protected:
    Subscriptions() { fixture.manager->initDataBase(); }

    // What the update task does with the service's list.
    void store(std::vector<ContentSubscription> subscriptions)
    {
        // Binding a vector runs the insert once per element. The statement names no columns, so
        // the order in which the type handler binds the ten values must match the column order of
        // the table.
        Poco::Data::Session session(fixture.manager->getSession());
        session << "INSERT INTO Subscriptions VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", use(subscriptions), now;
    }

    VornTest::ManagerFixture fixture;
};

} // namespace

TEST(ContentSubscription, readsEveryKeyOfTheServiceRecord)
{
    const ContentSubscription s(*serviceRecord());
    EXPECT_EQ(s.id, 7u);
    EXPECT_EQ(s.title, "Monthly");
    EXPECT_EQ(s.description, "All films");
    EXPECT_EQ(s.nextBillingDate, at(1618394400));
    EXPECT_DOUBLE_EQ(s.chargeForNextBillingDate, 9.99);
    EXPECT_EQ(s.currency, "EUR");
    EXPECT_EQ(s.nextRenewalDue, at(1619820000)); // midnight at +02:00 is 22:00 UTC the day before
    EXPECT_EQ(s.cancelationDate, at(1625097599));
    EXPECT_EQ(s.status, "Active");
    EXPECT_FALSE(s.active);
}

TEST(ContentSubscription, startsEmptyAndInitResetsTheNumbers)
{
    ContentSubscription s;
    EXPECT_EQ(s.id, 0u);
    EXPECT_EQ(s.chargeForNextBillingDate, 0.0);
    EXPECT_FALSE(s.active);
    EXPECT_TRUE(s.title.empty());
    // The numbers are moved away from their defaults first, otherwise the checks after init would
    // pass even if it did nothing.
    s.id = 3;
    s.chargeForNextBillingDate = 1.5;
    s.active = true;
    s.init();
    EXPECT_EQ(s.id, 0u);
    EXPECT_EQ(s.chargeForNextBillingDate, 0.0);
    EXPECT_FALSE(s.active);
}

struct BrokenKey {
    const char* key;
    Poco::Dynamic::Var value; // empty: the key is left out
};

class BrokenRecord : public ::testing::TestWithParam<BrokenKey> {};

TEST_P(BrokenRecord, throws)
{
    Poco::JSON::Object::Ptr record = serviceRecord();
    // An empty value means removal here, so a key that is present but null cannot be a parameter;
    // it has a test of its own below.
    if (GetParam().value.isEmpty())
        record->remove(GetParam().key);
    else
        record->set(GetParam().key, GetParam().value);
    // The object needs its name: ContentSubscription(*record); would be parsed as the declaration
    // of a pointer called record, and nothing would be constructed.
    EXPECT_ANY_THROW(ContentSubscription s(*record));
}

// The first four entries remove a key. The others keep it with a value that cannot be converted:
// text that is no date, text that is no number, and an ID of -1, which must be refused and not
// wrap round to a large unsigned id.
INSTANTIATE_TEST_SUITE_P(Keys, BrokenRecord, ::testing::Values(
    BrokenKey{"ID", Poco::Dynamic::Var()}, BrokenKey{"Title", Poco::Dynamic::Var()},
    BrokenKey{"Active", Poco::Dynamic::Var()}, BrokenKey{"CancelationDate", Poco::Dynamic::Var()},
    BrokenKey{"NextBillingDate", std::string("next Tuesday")}, BrokenKey{"ID", -1},
    BrokenKey{"ChargeForNextBillingDate", std::string("a lot")}));

TEST(ContentSubscription, aJsonNullIsMissing)
{
    Poco::JSON::Object::Ptr record = serviceRecord();
    // The key stays in the object with an empty value, which is how Poco represents JSON null.
    record->set("Currency", Poco::Dynamic::Var());
    EXPECT_ANY_THROW(ContentSubscription s(*record));
}

TEST_F(Subscriptions, noRowsGiveAnEmptyList)
{
    EXPECT_TRUE(fixture.manager->getSubscriptions().empty());
}

TEST_F(Subscriptions, areListedByTitleInBinaryOrder)
{
    // Bytes are compared, so "A" (65) and "C" (67) come before "b" (98). Ignoring case would give
    // A, b, C, and insertion order b, A, C.
    store({subscription(1, "b weekly"), subscription(2, "A yearly"), subscription(3, "C monthly")});
    const auto listed = fixture.manager->getSubscriptions();
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].title, "A yearly");
    EXPECT_EQ(listed[1].title, "C monthly");
    EXPECT_EQ(listed[2].title, "b weekly");
}

TEST_F(Subscriptions, roundTripThroughTheTableInWholeSeconds)
{
    ContentSubscription stored(*serviceRecord());
    // Three quarters of a second are added to show that the fraction is cut off: rounding would
    // store 1618394401.
    stored.nextBillingDate = Poco::Timestamp(1618394400LL * 1000000 + 750000);
    store({stored});

    Poco::Data::Session session(fixture.manager->getSession());
    Poco::Int64 billing = 0;
    // Starting at -1 shows that the 0 expected below was really read from the row.
    int active = -1;
    session << "SELECT NextBillingDate, Active FROM Subscriptions", into(billing), into(active), now;
    EXPECT_EQ(billing, 1618394400);
    EXPECT_EQ(active, 0);

    const auto listed = fixture.manager->getSubscriptions();
    ASSERT_EQ(listed.size(), 1u);
    const ContentSubscription& read = listed[0];
    EXPECT_EQ(read.id, 7u);
    EXPECT_EQ(read.description, "All films");
    EXPECT_EQ(read.nextBillingDate, at(1618394400));
    EXPECT_DOUBLE_EQ(read.chargeForNextBillingDate, 9.99);
    EXPECT_EQ(read.currency, "EUR");
    EXPECT_EQ(read.nextRenewalDue, stored.nextRenewalDue);
    EXPECT_EQ(read.cancelationDate, stored.cancelationDate);
    EXPECT_EQ(read.status, "Active");
    EXPECT_FALSE(read.active);
}

TEST_F(Subscriptions, anActiveFlagReadsBackTrue)
{
    ContentSubscription s = subscription(4, "Plus");
    s.active = true;
    store({s});
    EXPECT_TRUE(fixture.manager->getSubscriptions().at(0).active);
}

TEST_F(Subscriptions, nullColumnsTakeTheDefaults)
{
    Poco::Data::Session session(fixture.manager->getSession());
    // Only two of the ten columns are named. store binds every column, so it cannot make such a
    // row.
    session << "INSERT INTO Subscriptions (id, Title) VALUES (9, 'Bare')", now;
    const auto listed = fixture.manager->getSubscriptions();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].id, 9u);
    EXPECT_TRUE(listed[0].currency.empty());
    EXPECT_FALSE(listed[0].active);
    EXPECT_EQ(listed[0].chargeForNextBillingDate, 0.0);
}
