#include "CloudTestSupport.h"

#include "manager/ContentSoftwareUpdateRequiredException.h"
#include "net/NetworkSettings.h"
#include "net/URI.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using VornTest::ServiceAccount;
using Zida::ContentManager;
using Zida::UserAction;

class ServiceEndpoints : public ::testing::Test {
protected:
    ContentManager& manager() { return *fixture.manager; }

    // Looks the address up by its name, so that the tests need not repeat it. The result is empty
    // when no such environment is listed.
    std::string developmentURL()
    {
        for (const auto& [name, url] : manager().getAvailableEnvironments()) {
            if (name == "Development 2")
                return url;
        }
        return std::string();
    }

    VornTest::ManagerFixture fixture;
};

TEST_F(ServiceEndpoints, theEnvironmentsAreTheDefaultAndTheDevelopmentService)
{
    const auto environments = manager().getAvailableEnvironments();
    ASSERT_EQ(environments.size(), 2u);
    EXPECT_EQ(environments[0], std::make_pair(std::string("Default"), std::string()));
    EXPECT_EQ(environments[1].first, "Development 2");
    const Zida::URI development(environments[1].second);
    EXPECT_EQ(development.getScheme(), "https");
    EXPECT_EQ(development.getPath(), "/api2/");
}

TEST_F(ServiceEndpoints, theEnvironmentShownFollowsTheServiceURL)
{
    // A URL that equals a listed environment is shown by that environment's name, other ones by
    // their host. The last case appends "v2/" to the development URL: it still begins like the
    // listed one but is shown as a host, so the whole URL has to match.
    const struct {
        std::string serviceURL;
        std::string shown;
    } cases[] = {
        {"", ""},
        {developmentURL(), "Development 2"},
        {"https://staging.vorn-media.example/api2/", "staging.vorn-media.example"},
        {developmentURL() + "v2/", Zida::URI(developmentURL()).getHost()},
    };
    for (const auto& c : cases) {
        manager().setServiceURL(c.serviceURL);
        EXPECT_EQ(manager().getDisplayEnvironment(), c.shown) << c.serviceURL;
    }
}

// Whatever routes the machine has: a service on loopback needs none.
TEST_F(ServiceEndpoints, aServiceOnLoopbackIsReachableWithoutANetwork)
{
    Zida::NetworkSettings& network = Zida::NetworkSettings::defaultSettings();
    ASSERT_TRUE(network.monitor.isRunning());
    // Starts from offline, so that the online state found below can only come from setting the
    // loopback address.
    network.setNetworkType(Zida::NetworkSettings::Offline);
    manager().setServiceURL("http://127.0.0.1:1/api2/");
    EXPECT_EQ(network.networkType, Zida::NetworkSettings::Online);
}

TEST_F(ServiceEndpoints, theTokenEndpointFollowsTheServiceUnlessSetExplicitly)
{
    // Read before a service URL is set, as the value to compare the later endpoints with.
    const std::string production = manager().getTokenURL();
    manager().setServiceURL(developmentURL());
    const std::string development = manager().getTokenURL();
    for (const std::string& url : {production, development}) {
        const Zida::URI endpoint(url);
        EXPECT_EQ(endpoint.getScheme(), "https") << url;
        EXPECT_EQ(endpoint.getPath(), "/Token") << url;
    }
    EXPECT_NE(production, development);
    EXPECT_EQ(Zida::URI(development).getHost(), Zida::URI(developmentURL()).getHost());

    manager().setServiceURL("https://staging.vorn-media.example/api2/");
    // A service that is not among the listed environments gets the production endpoint, not one on
    // its own host.
    EXPECT_EQ(manager().getTokenURL(), production);
    manager().setTokenURL("https://127.0.0.1:9/Token");
    // The service URL is still the staging one, so the explicitly set address takes precedence
    // over the derived one.
    EXPECT_EQ(manager().getTokenURL(), "https://127.0.0.1:9/Token");
}

class HelpPage : public VornTest::CloudManager {
protected:
    // The application information belongs to the whole process. Both values are saved before they
    // are replaced, and the destructor puts them back for later tests.
    HelpPage()
    {
        Zida::NetworkSettings& settings = Zida::NetworkSettings::defaultSettings();
        previousID = settings.appID;
        previousVersion = settings.appVersion;
        settings.setAppInformation("VornPlayer Linux", "1.2.3.4");
        manager().setStatus(ContentManager::Ready);
    }

    ~HelpPage() override
    {
        Zida::NetworkSettings::defaultSettings().setAppInformation(previousID, previousVersion);
    }

    std::string previousID;
    std::string previousVersion;
};

TEST_F(HelpPage, namesTheApplicationAndWhetherSomeoneIsSignedIn)
{
    const std::string anonymous = manager().getURL(ContentManager::URLHelp);
    const Zida::URI page(anonymous);
    EXPECT_EQ(page.getScheme(), "https");
    EXPECT_EQ(page.getHost(), "www.vorn-media.example");
    EXPECT_EQ(page.getPath(), "/vornplayer_help.html");
    // The raw query is compared, so the escaping counts: the space in "VornPlayer Linux" has to
    // arrive as %20.
    EXPECT_EQ(page.getRawQuery(), "AppID=VornPlayer%20Linux&AppVersion=1.2.3.4");

    signIn();
    // Signing in appends one parameter and leaves the rest of the address as it was.
    EXPECT_EQ(manager().getURL(ContentManager::URLHelp), anonymous + "&UserSignedIn=1");
}

class VersionCheck : public VornTest::CloudManager {};

TEST_F(VersionCheck, anUpToDateVersionIsReportedWithoutAsking)
{
    EXPECT_TRUE(manager().isCloudVersionUpToDate());
    EXPECT_TRUE(manager().isCloudVersionUpToDate());
    // The second call is answered from the first check.
    EXPECT_EQ(requestsOf("check_version").size(), 1u);
    EXPECT_TRUE(actions.empty());
}

TEST_F(VersionCheck, anOutdatedVersionIsNotUpToDateAndAsksForAnUpdateOnce)
{
    standIn.editAccount([](ServiceAccount& account) { account.versionStatus = "OutOfDate"; });
    EXPECT_FALSE(manager().isCloudVersionUpToDate());
    EXPECT_FALSE(manager().isCloudVersionUpToDate());
    // The size of the whole list is checked, so a repeated request as well as one of another kind
    // would fail here.
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].type, UserAction::SoftwareUpdateRequired);
}

TEST_F(VersionCheck, aRefusedVersionThrows)
{
    standIn.editAccount([](ServiceAccount& account) { account.versionStatus = "Incompatible"; });
    EXPECT_THROW(manager().isCloudVersionUpToDate(), Zida::ContentSoftwareUpdateRequiredException);
    // The second exception comes from the kept result, as the single request below shows.
    EXPECT_THROW(manager().isCloudVersionUpToDate(), Zida::ContentSoftwareUpdateRequiredException);
    EXPECT_EQ(requestsOf("check_version").size(), 1u);
}

TEST_F(VersionCheck, aRefusedVersionNeverSignsIn)
{
    standIn.editAccount([](ServiceAccount& account) { account.versionStatus = "Incompatible"; });
    const ServiceAccount account = standIn.accountCopy();
    EXPECT_THROW(manager().setUserCredentials(account.user, account.password),
        Zida::ContentSoftwareUpdateRequiredException);
    EXPECT_TRUE(tokenRequests().empty());
    EXPECT_FALSE(manager().hasUserCredentials());
}

} // namespace
