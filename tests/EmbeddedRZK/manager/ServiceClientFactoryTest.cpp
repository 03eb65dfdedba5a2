#include "CloudTestSupport.h"

#include "manager/ContentSoftwareUpdateRequiredException.h"
#include "net/ContentHelperSOAP.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using VornTest::ServiceAccount;
using Zida::ContentHelperSOAP;
using Zida::ContentManager;
using Zida::UserAction;

class ServiceClientFactory : public VornTest::CloudManager {
protected:
    std::unique_ptr<ContentHelperSOAP> create(ContentManager::LoginType login)
    {
        return std::unique_ptr<ContentHelperSOAP>(manager().createContentHelper(login));
    }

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
    EXPECT_TRUE(standIn.requests().empty());
}

TEST_F(ServiceClientFactory, theVersionIsCheckedOncePerRun)
{
    const auto first = create(ContentManager::LoginAnonymous);
    const auto second = create(ContentManager::LoginWhenAvailable);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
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
    ASSERT_EQ(actionsOf(UserAction::SoftwareUpdateRequired), 1);
    EXPECT_EQ(actions[0].url, "https://127.0.0.1/update");
    EXPECT_EQ(manager().versionState(), ContentManager::VersionOutOfDate);
}

class RefusedVersion : public ServiceClientFactory, public ::testing::WithParamInterface<std::string> {};

TEST_P(RefusedVersion, blocksEveryClientOfTheRun)
{
    serviceVersion(GetParam());
    EXPECT_THROW(create(ContentManager::LoginAnonymous), Zida::ContentSoftwareUpdateRequiredException);
    EXPECT_THROW(create(ContentManager::LoginRequired), Zida::ContentSoftwareUpdateRequiredException);
    EXPECT_EQ(requestsOf("check_version").size(), 1u);
    EXPECT_EQ(actionsOf(UserAction::SoftwareUpdateRequired), 2);
    EXPECT_EQ(manager().versionState(), ContentManager::VersionIncompatible);
}

INSTANTIATE_TEST_SUITE_P(Statuses, RefusedVersion, ::testing::Values("Incompatible", "", "uptodate"));

TEST_F(ServiceClientFactory, aFailedCheckIsRepeatedWithTheNextClient)
{
    standIn.failOperation("check_version", VornTest::standInReply(503, "", "text/html"));
    EXPECT_THROW(create(ContentManager::LoginAnonymous), Poco::Exception);
    EXPECT_EQ(manager().versionState(), ContentManager::VersionUnchecked);
    standIn.clearFailures();
    EXPECT_NE(create(ContentManager::LoginAnonymous), nullptr);
    EXPECT_EQ(requestsOf("check_version").size(), 2u);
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
        account.accessToken = "another";
    });
    EXPECT_THROW(create(ContentManager::LoginRequired), Poco::Exception);
}

TEST_F(ServiceClientFactory, noAccountIsKnownWhileTheManagerStarts)
{
    signIn();
    EXPECT_TRUE(manager().hasUserCredentials());
    manager().setStatus(ContentManager::Initialising);
    EXPECT_FALSE(manager().hasUserCredentials());
    EXPECT_EQ(create(ContentManager::LoginRequired), nullptr);
}

} // namespace
