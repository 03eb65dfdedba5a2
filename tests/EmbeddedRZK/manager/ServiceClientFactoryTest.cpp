#include "CloudTestSupport.h"

#include "manager/ContentSoftwareUpdateRequiredException.h"
#include "net/ContentHelperSOAP.h"
#include "net/NetworkSettings.h"
#include "net/SOAPException.h"

#include <Poco/Event.h>
#include <Poco/Net/NetException.h>
#include <Poco/Runnable.h>
#include <Poco/ThreadPool.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

using VornTest::ServiceAccount;
using Zida::ContentHelperSOAP;
using Zida::ContentManager;
using Zida::UserAction;

class ServiceClientFactory : public VornTest::CloudManager {
protected:
    // Takes ownership of the raw pointer that the manager returns. A null result means that the
    // client was refused without an exception.
    std::unique_ptr<ContentHelperSOAP> create(ContentManager::LoginType login)
    {
        return std::unique_ptr<ContentHelperSOAP>(manager().createContentHelper(login));
    }

    // Sets the update address with each status, so that a test can find it again in the action the
    // user is asked for.
    void serviceVersion(const std::string& status)
    {
        standIn.editAccount([&](ServiceAccount& account) {
            account.versionStatus = status;
            account.updateURL = "https://127.0.0.1/update";
        });
    }

    int actionsOf(UserAction::ActionType type) const
    {
        int count = 0;
        for (const auto& action : actions)
            count += action.type == type ? 1 : 0;
        return count;
    }
};

TEST_F(ServiceClientFactory, aSignedInClientWithoutAnAccountIsRefusedWithASignInRequest)
{
    EXPECT_EQ(create(ContentManager::LoginRequired), nullptr);
    EXPECT_EQ(actionsOf(UserAction::SignInRequired), 1);
    // Not even the version is checked: without an account, the refusal comes before the first
    // request.
    EXPECT_TRUE(standIn.requests().empty());
}

TEST_F(ServiceClientFactory, theVersionIsCheckedOncePerRun)
{
    const auto first = create(ContentManager::LoginAnonymous);
    const auto second = create(ContentManager::LoginWhenAvailable);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Two clients, one check: the second creation relies on the result of the first.
    EXPECT_EQ(requestsOf("check_version").size(), 1u);
    EXPECT_EQ(manager().versionState(), ContentManager::VersionUpToDate);
    EXPECT_TRUE(actions.empty());
    // Without an account, "when available" stays anonymous.
    EXPECT_TRUE(requestsOf("login").empty());
    EXPECT_FALSE(second->headers.has("Authorization"));
}

TEST_F(ServiceClientFactory, clientsShareTheManagersCookieStoreAndService)
{
    const auto client = create(ContentManager::LoginAnonymous);
    EXPECT_EQ(client->dataStore, manager().webDataStore());
    EXPECT_EQ(client->baseURL, standIn.baseURL());
}

TEST_F(ServiceClientFactory, anOutdatedVersionAsksForAnUpdateOnceAndGoesOn)
{
    serviceVersion("OutOfDate");
    EXPECT_NE(create(ContentManager::LoginAnonymous), nullptr);
    EXPECT_NE(create(ContentManager::LoginAnonymous), nullptr);
    // An ASSERT, because actions[0] is read next. Two clients were created, but the user is asked
    // once.
    ASSERT_EQ(actionsOf(UserAction::SoftwareUpdateRequired), 1);
    EXPECT_EQ(actions[0].url, "https://127.0.0.1/update");
    EXPECT_EQ(manager().versionState(), ContentManager::VersionOutOfDate);
}

class RefusedVersion : public ServiceClientFactory, public ::testing::WithParamInterface<std::string> {};

TEST_P(RefusedVersion, blocksEveryClientOfTheRun)
{
    serviceVersion(GetParam());
    EXPECT_THROW(create(ContentManager::LoginAnonymous), Zida::ContentSoftwareUpdateRequiredException);
    // No account is stored, yet this throws and does not return null: once a refused version is
    // known, it is reported before the question of an account comes up.
    EXPECT_THROW(create(ContentManager::LoginRequired), Zida::ContentSoftwareUpdateRequiredException);
    EXPECT_EQ(requestsOf("check_version").size(), 1u);
    // Unlike an outdated version, a refused one asks the user at each attempt, so two creations
    // give two actions from a single check.
    EXPECT_EQ(actionsOf(UserAction::SoftwareUpdateRequired), 2);
    EXPECT_EQ(manager().versionState(), ContentManager::VersionIncompatible);
}

// The lower-case "uptodate" is among the refused statuses, so a status the manager does not
// recognise blocks and is not let through.
INSTANTIATE_TEST_SUITE_P(Statuses, RefusedVersion, ::testing::Values("Incompatible", "", "uptodate"));

TEST_F(ServiceClientFactory, aFailedCheckIsRepeatedWithTheNextClient)
{
    standIn.failOperation("check_version", VornTest::standInReply(503, "", "text/html"));
    EXPECT_THROW(create(ContentManager::LoginAnonymous), Poco::Exception);
    // A failure is no verdict on the version. The state stays unchecked, and that is why the next
    // creation sends a second request.
    EXPECT_EQ(manager().versionState(), ContentManager::VersionUnchecked);
    standIn.clearFailures();
    EXPECT_NE(create(ContentManager::LoginAnonymous), nullptr);
    EXPECT_EQ(requestsOf("check_version").size(), 2u);
}

// A failed version check comes back as the service's error, not as a
// client waiting for a reply that will not come: the request time-out is
// made short, so that a wait would end as a time-out instead of the error.
struct FailedCheck {
    // Becomes part of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    const char* name;
    VornTest::StandInReply reply;
    std::string message;  // displayText() of the error
    bool serviceMessage;  // a SOAPException with the service's words, else an HTTP error
};

void PrintTo(const FailedCheck& check, std::ostream* out)
{
    *out << check.name;
}

class FailedVersionCheck : public ServiceClientFactory, public ::testing::WithParamInterface<FailedCheck> {
protected:
    // Five seconds instead of sixty. The settings are shared by the whole process, so the
    // destructor has to put the sixty seconds back for the tests that follow.
    FailedVersionCheck() { Zida::NetworkSettings::defaultSettings().setTimeout(Poco::Timespan(5, 0)); }
    ~FailedVersionCheck() override { Zida::NetworkSettings::defaultSettings().setTimeout(Poco::Timespan(60, 0)); }

    // Runs the call and sorts its error by type. Handlers are tried in order, so Poco::Exception
    // stands last; it catches what is neither of the two expected kinds, such as a time-out, and
    // reports it as a failure.
    template <typename Call> void expectTheServiceError(Call call)
    {
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const Zida::SOAPException& error) {
            EXPECT_TRUE(GetParam().serviceMessage) << error.displayText();
            EXPECT_EQ(error.displayText(), GetParam().message);
        } catch (const Poco::Net::HTTPException& error) {
            EXPECT_FALSE(GetParam().serviceMessage) << error.displayText();
            EXPECT_EQ(error.displayText(), GetParam().message);
        } catch (const Poco::Exception& error) {
            ADD_FAILURE() << error.displayText();
        }
    }
};

TEST_P(FailedVersionCheck, comesBackAsTheServicesErrorAndIsRepeatedNextTime)
{
    standIn.failOperation("check_version", GetParam().reply);
    expectTheServiceError([&] { create(ContentManager::LoginAnonymous); });
    // Signing in runs the same version check before the password is sent, so it meets the same
    // error and no token request goes out.
    expectTheServiceError([&] { manager().setUserCredentials("reader@example.com", "secret"); });
    EXPECT_EQ(manager().versionState(), ContentManager::VersionUnchecked);
    EXPECT_TRUE(tokenRequests().empty());

    standIn.clearFailures();
    EXPECT_NE(create(ContentManager::LoginAnonymous), nullptr);
    // Two failed checks and the one that succeeded; neither failure was kept.
    EXPECT_EQ(requestsOf("check_version").size(), 3u);
}

// The replies with 503 and 400 surface as HTTP errors named after their status, even where the
// body carries a text. The 500 is the case read as a SOAP error with the service's own words.
INSTANTIATE_TEST_SUITE_P(Replies, FailedVersionCheck,
    ::testing::Values(
        FailedCheck{"unavailableAsAPage",
            VornTest::standInReply(503, "<html><body>Down for maintenance</body></html>", "text/html"),
            "HTTP Exception: Service Unavailable", false},
        FailedCheck{"unavailableEmpty", VornTest::standInReply(503, "", "text/html"),
            "HTTP Exception: Service Unavailable", false},
        FailedCheck{"refused", VornTest::ServiceStandIn::serviceError(400, "The request is invalid."),
            "HTTP Exception: Bad Request", false},
        FailedCheck{"failed", VornTest::ServiceStandIn::serviceError(500, "An error has occurred."),
            "SOAP Error: An error has occurred.", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Takes every thread of Poco's shared pool, which a process's servers and
// active methods draw from, until it goes.
class BusySharedThreads : public Poco::Runnable {
public:
    // Each start takes one thread, until none is available. Counting after the start is early
    // enough, because no run() gets past the event before the destructor sets it.
    BusySharedThreads()
    {
        Poco::ThreadPool& pool = Poco::ThreadPool::defaultPool();
        while (pool.available() > 0) {
            pool.start(*this);
            ++running;
        }
    }

    // Waits until the last run() has counted itself out, since the threads use both members.
    // Returning earlier would destroy the event and the counter under them.
    ~BusySharedThreads() override
    {
        release.set();
        while (running > 0)
            Poco::Thread::yield();
    }

    void run() override
    {
        release.wait();
        --running;
    }

private:
    // Manual reset, so that one set() releases all the waiting threads; an automatic one would let
    // a single thread through and the destructor would wait forever.
    Poco::Event release{Poco::Event::EVENT_MANUALRESET};
    std::atomic<int> running{0};
};

TEST_P(FailedVersionCheck, isAnsweredWhileTheProcesssSharedThreadsAreTaken)
{
    standIn.failOperation("check_version", GetParam().reply);
    // Lives until the end of the test body, so the pool is free again before the fixture is torn
    // down.
    BusySharedThreads busy;
    expectTheServiceError([&] { create(ContentManager::LoginAnonymous); });
}

TEST_F(ServiceClientFactory, aStoredTokenSignsTheClientIn)
{
    signIn();
    standIn.editAccount([](ServiceAccount& account) { account.requireAuthorization = true; });
    for (const auto login : {ContentManager::LoginRequired, ContentManager::LoginWhenAvailable}) {
        const auto client = create(login);
        ASSERT_NE(client, nullptr);
        EXPECT_EQ(client->headers.get("Authorization"), "Bearer access-token-1");
    }
    // One login request for each of the two signed-in clients; the anonymous one below comes after
    // this count.
    EXPECT_EQ(requestsOf("login").size(), 2u);
    EXPECT_EQ(requestsOf("login")[0].headers.get("Authorization", ""), "Bearer access-token-1");

    const auto anonymous = create(ContentManager::LoginAnonymous);
    EXPECT_FALSE(anonymous->headers.has("Authorization"));
}

TEST_F(ServiceClientFactory, aRejectedTokenFailsTheCreation)
{
    signIn();
    standIn.editAccount([](ServiceAccount& account) {
        account.requireAuthorization = true;
        // The stored token remains access-token-1, so the service no longer accepts what the
        // client sends.
        account.accessToken = "another";
    });
    EXPECT_THROW(create(ContentManager::LoginRequired), Poco::Exception);
}

TEST_F(ServiceClientFactory, noAccountIsKnownWhileTheManagerStarts)
{
    signIn();
    EXPECT_TRUE(manager().hasUserCredentials());
    // Only the status changes, the account row stays. A manager that is initialising reports no
    // account, and a client that needs one is refused with null.
    manager().setStatus(ContentManager::Initialising);
    EXPECT_FALSE(manager().hasUserCredentials());
    EXPECT_EQ(create(ContentManager::LoginRequired), nullptr);
}

} // namespace
