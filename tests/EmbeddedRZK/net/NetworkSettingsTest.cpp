/*
 * Exercises the network settings object and the monitor that feeds it: the User-Agent string, the
 * headers put on a request, the entry URL, the change events, the shared TLS context and the step
 * from reachability flags to Online or Offline. A NetworkSettings brings a monitor of its own, so
 * tests that set the type by hand stop that monitor first, lest a report from the real system
 * change the type midway. The monitor tests then feed flags through a FakeWatcher, by its callback
 * or its currentFlags, and read the outcome from settings.networkType.
 */
#include "net/NetworkSettings.h"

#include "Platform/Reachability.h"

#include <Poco/Delegate.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Thread.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The order of the fields is that of the setters' arguments, with the suffix before the prefix,
// although the prefix comes first in the finished string.
struct UserAgentCase {
    const char* name;
    const char* platform;
    const char* suffix;
    const char* prefix;
    const char* appID;
    const char* appVersion;
    const char* expected;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// UserAgentCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const UserAgentCase& c, std::ostream* os)
{
    *os << c.name;
}

class UserAgent : public ::testing::TestWithParam<UserAgentCase> {};

TEST_P(UserAgent, isBuiltFromItsParts)
{
    const UserAgentCase& c = GetParam();
    Zida::NetworkSettings settings;
    settings.setUserAgentParams(c.platform, c.suffix, c.prefix);
    settings.setAppInformation(c.appID, c.appVersion);
    // userAgent is read as a plain member, so it has to be up to date as soon as the setters
    // return.
    EXPECT_EQ(settings.userAgent, c.expected);
}

// A part that is not set takes its separator with it, so no stray "; " or trailing space remains.
// In the last case the prefix goes before "compatible", the platform after it, and the suffix
// behind the application: "Pre", "Linux" and "Extra/1" end up in three different places.
INSTANTIATE_TEST_SUITE_P(Parts, UserAgent, ::testing::Values(
    UserAgentCase{"nothing set", "", "", "", "", "", "Mozilla/5.0 (compatible; VornContent)"},
    UserAgentCase{"application only", "", "", "", "VP_OSX", "2.1.0.4",
        "Mozilla/5.0 (compatible; VornContent) VP_OSX/2.1.0.4"},
    UserAgentCase{"platform and application", "Linux x86_64", "", "", "VP_OSX", "2.1",
        "Mozilla/5.0 (compatible; Linux x86_64; VornContent) VP_OSX/2.1"},
    UserAgentCase{"every part", "Linux", "Extra/1", "Pre", "VP", "3",
        "Mozilla/5.0 (Pre; compatible; Linux; VornContent) VP/3 Extra/1"}));

TEST(NetworkSettings, commonHeadersAreAddedInOrder)
{
    Zida::NetworkSettings settings;
    settings.setAcceptLanguage("de");
    Poco::Net::HTTPRequest request;
    // Starting from HTTP/1.0 makes the version check below meaningful: prepareRequest itself has
    // to raise it to 1.1.
    request.setVersion(Poco::Net::HTTPMessage::HTTP_1_0);
    settings.prepareRequest(request, true);
    std::vector<std::string> names;
    for (const auto& header : request)
        names.push_back(header.first + ": " + header.second);
    // Poco iterates over headers in the order they were added, so this comparison fixes their
    // order as well as their values.
    EXPECT_EQ(names, (std::vector<std::string>{"Accept: */*", "Accept-Encoding: gzip, deflate",
        "User-Agent: " + settings.userAgent, "Accept-Language: de"}));
    EXPECT_EQ(request.getVersion(), Poco::Net::HTTPMessage::HTTP_1_1);

    Poco::Net::HTTPRequest plain;
    settings.setAcceptLanguage("");
    settings.prepareRequest(plain, false);
    // The second argument of prepareRequest decides on compression: true offers gzip and deflate,
    // false asks for "identity" explicitly instead of leaving the header out.
    EXPECT_EQ(plain.get("Accept-Encoding"), "identity");
    EXPECT_FALSE(plain.has("Accept-Language"));
}

struct EntryURLCase {
    const char* url;
    double screenSize;
    const char* expected;
};

void PrintTo(const EntryURLCase& c, std::ostream* os)
{
    *os << c.url << " @" << c.screenSize;
}

class EntryURL : public ::testing::TestWithParam<EntryURLCase> {};

TEST_P(EntryURL, appendsTheApplicationsIdentification)
{
    Zida::NetworkSettings settings;
    settings.setAppInformation("VP_OSX", "2.1");
    settings.setScreenSize(GetParam().screenSize);
    EXPECT_EQ(settings.buildEntryURL(GetParam().url), GetParam().expected);
}

// The identification starts with "?" or, where the URL already has a query such as "page=2",
// continues it with "&". The vrwp scheme is replaced by http. A screen size of 13.3 is sent in
// tenths as 133, and a size of 0 adds no ScreenSize at all.
INSTANTIATE_TEST_SUITE_P(URLs, EntryURL, ::testing::Values(
    EntryURLCase{"http://shop.example/list", 0, "http://shop.example/list?AppID=VP_OSX&AppVersion=2.1&WithoutPlugin=1"},
    EntryURLCase{"http://shop.example/list?page=2", 0,
        "http://shop.example/list?page=2&AppID=VP_OSX&AppVersion=2.1&WithoutPlugin=1"},
    EntryURLCase{"vrwp://shop.example/item", 0, "http://shop.example/item?AppID=VP_OSX&AppVersion=2.1&WithoutPlugin=1"},
    EntryURLCase{"http://shop.example/", 13.3,
        "http://shop.example/?AppID=VP_OSX&AppVersion=2.1&WithoutPlugin=1&ScreenSize=133"},
    EntryURLCase{"", 0, "http://www.vorn-media.example/?AppID=VP_OSX&AppVersion=2.1&WithoutPlugin=1"}));

// Keeps each event's argument in order of arrival, so a test can compare the number of events and
// their values in one step. The signatures, a sender pointer and a const reference, are what
// Poco::delegate needs.
struct EventRecorder {
    void onType(const void*, const Zida::NetworkSettings::NetworkType& type) { types.push_back(type); }
    void onMobile(const void*, const bool& allowed) { permissions.push_back(allowed); }

    std::vector<Zida::NetworkSettings::NetworkType> types;
    std::vector<bool> permissions;
};

TEST(NetworkSettings, raisesItsEventsOnlyOnChange)
{
    Zida::NetworkSettings settings;
    settings.monitor.stop();
    EventRecorder recorder;
    settings.networkTypeEvent += Poco::delegate(&recorder, &EventRecorder::onType);
    settings.mobileDownloadsEvent += Poco::delegate(&recorder, &EventRecorder::onMobile);

    // Setting the type already held must raise nothing, whatever that type is on the machine
    // running the test.
    settings.setNetworkType(settings.networkType);
    // Taking the opposite of the current type makes the next call a real change in either starting
    // state.
    const Zida::NetworkSettings::NetworkType other =
        settings.networkType == Zida::NetworkSettings::Offline ? Zida::NetworkSettings::Online : Zida::NetworkSettings::Offline;
    settings.setNetworkType(other);
    settings.setNetworkType(other);
    settings.setAllowMobileDownloads(true);
    settings.setAllowMobileDownloads(true);

    // The delegates point at recorder, which is destroyed before settings because it was declared
    // later. Poco compares delegates by target and method, so a newly made one removes the one
    // added above.
    settings.networkTypeEvent -= Poco::delegate(&recorder, &EventRecorder::onType);
    settings.mobileDownloadsEvent -= Poco::delegate(&recorder, &EventRecorder::onMobile);
    EXPECT_EQ(recorder.types, std::vector<Zida::NetworkSettings::NetworkType>{other});
    EXPECT_EQ(recorder.permissions, std::vector<bool>{true});
}

TEST(NetworkSettings, concurrentFirstSessionsShareOneContext)
{
    Zida::NetworkSettings& settings = Zida::NetworkSettings::defaultSettings();
    settings.setCALocation("");
    Poco::Net::Context::Ptr first, second;
    Poco::Thread thread;
    // Both threads may ask for the context at the same time. The join has to come before first is
    // read, since the other thread writes it.
    thread.startFunc([&] { first = settings.defaultContext(); });
    second = settings.defaultContext();
    thread.join();
    ASSERT_TRUE(first);
    // Compares addresses, so two separate contexts with equal settings would fail here.
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(first->verificationMode(), Poco::Net::Context::VERIFY_STRICT);
}

// A watcher the test drives by hand.
class FakeWatcher : public Platform::ReachabilityWatcher {
public:
    FakeWatcher(unsigned flags, bool canStart)
        : flags(flags)
        , canStart(canStart)
    {
    }

    // The callback is kept even when canStart is false, and the result alone tells the monitor
    // that watching failed.
    bool start(Callback c) override
    {
        callback = c;
        return canStart;
    }
    // Clearing the callback lets a test see that the monitor's stop reached its watcher.
    void stop() override { callback = nullptr; }
    // Reads flags at the time of the call, so a test can change the field between two calls. The
    // result true says that the flags could be read.
    bool currentFlags(unsigned& f) override
    {
        f = flags;
        return true;
    }
    void setHost(const std::string& h) override { host = h; }

    unsigned flags;
    std::string host;
    bool canStart;
    Callback callback;
};

struct FlagsCase {
    unsigned flags;
    Zida::NetworkSettings::NetworkType type;
};

void PrintTo(const FlagsCase& c, std::ostream* os)
{
    *os << "flags " << c.flags;
}

class ReachabilityFlags : public ::testing::TestWithParam<FlagsCase> {};

TEST_P(ReachabilityFlags, mapToANetworkType)
{
    Zida::NetworkSettings settings;
    settings.monitor.stop();
    // Begins with the opposite type, so an updateStatus that did nothing would fail the case.
    settings.setNetworkType(GetParam().type == Zida::NetworkSettings::Online ? Zida::NetworkSettings::Offline
                                                                             : Zida::NetworkSettings::Online);
    settings.monitor.updateStatus(GetParam().flags);
    EXPECT_EQ(settings.networkType, GetParam().type);
}

// Without Reachable the result is Offline. With it, ConnectionRequired or TransientConnection
// alone still leaves Online, and only the two together turn it to Offline.
INSTANTIATE_TEST_SUITE_P(Flags, ReachabilityFlags, ::testing::Values(
    FlagsCase{Platform::ReachabilityReachable, Zida::NetworkSettings::Online},
    FlagsCase{Platform::ReachabilityReachable | Platform::ReachabilityConnectionRequired, Zida::NetworkSettings::Online},
    FlagsCase{Platform::ReachabilityReachable | Platform::ReachabilityTransientConnection, Zida::NetworkSettings::Online},
    FlagsCase{Platform::ReachabilityReachable | Platform::ReachabilityTransientConnection
            | Platform::ReachabilityConnectionRequired, Zida::NetworkSettings::Offline},
    FlagsCase{Platform::ReachabilityConnectionRequired, Zida::NetworkSettings::Offline},
    FlagsCase{0u, Zida::NetworkSettings::Offline}));

// A monitor on settings of its own, watching through a fake the test drives.
class FakeWatchedMonitor : public ::testing::Test {
protected:
    FakeWatchedMonitor() { settings.monitor.stop(); }

    Zida::NetworkSettings settings;
    // The monitor below owns the watcher, and this plain pointer only lets tests reach it. It must
    // be declared before monitor, because members are initialized in order of declaration and
    // monitor's initializer uses it.
    FakeWatcher* fake = new FakeWatcher(0u, true);
    Zida::NetworkStatusMonitor monitor{&settings, std::unique_ptr<FakeWatcher>(fake)};
};

TEST_F(FakeWatchedMonitor, setsTheTypeAtStartAndOnEveryReport)
{

    ASSERT_TRUE(monitor.start());
    EXPECT_TRUE(monitor.isRunning());
    EXPECT_EQ(settings.networkType, Zida::NetworkSettings::Offline);
    // Stops the test here if no callback was handed over, because the next line calls it.
    ASSERT_TRUE(fake->callback);
    fake->callback(Platform::ReachabilityReachable);
    EXPECT_EQ(settings.networkType, Zida::NetworkSettings::Online);

    monitor.stop();
    EXPECT_FALSE(monitor.isRunning());
    EXPECT_FALSE(fake->callback);
}

TEST_F(FakeWatchedMonitor, judgesANewHostAtOnceOnlyWhileRunning)
{

    // Offline here and Reachable in the fake disagree on purpose: if the stopped monitor judged
    // the new host, the type would become Online.
    settings.setNetworkType(Zida::NetworkSettings::Offline);
    fake->flags = Platform::ReachabilityReachable;
    monitor.setHost("192.0.2.1");
    EXPECT_EQ(fake->host, "192.0.2.1");
    EXPECT_EQ(settings.networkType, Zida::NetworkSettings::Offline) << "a stopped monitor set the type";

    fake->flags = 0u;
    ASSERT_TRUE(monitor.start());
    EXPECT_EQ(settings.networkType, Zida::NetworkSettings::Offline);
    // No callback is fired after this change, so the step to Online below can only come from
    // setHost asking for the current flags.
    fake->flags = Platform::ReachabilityReachable;
    monitor.setHost("127.0.0.1");
    EXPECT_EQ(fake->host, "127.0.0.1");
    EXPECT_EQ(settings.networkType, Zida::NetworkSettings::Online);
}

TEST(NetworkSettings, aHeldNetworkTypeNoLongerFollowsTheSystem)
{
    Zida::NetworkSettings settings;
    // Holding a type also stops the monitor, which is why the new service host below cannot bring
    // a fresh judgement.
    settings.holdNetworkType(Zida::NetworkSettings::Offline);
    EXPECT_FALSE(settings.monitor.isRunning());
    EXPECT_EQ(settings.networkType, Zida::NetworkSettings::Offline);
    settings.setServiceHost("127.0.0.1");
    EXPECT_EQ(settings.networkType, Zida::NetworkSettings::Offline);
}

TEST(NetworkStatusMonitor, reportsFailureWhenTheWatcherCannotStart)
{
    Zida::NetworkSettings settings;
    settings.monitor.stop();
    // Online contradicts the fake's flags of 0, so a failed start that still applied them would
    // show up as Offline.
    settings.setNetworkType(Zida::NetworkSettings::Online);
    Zida::NetworkStatusMonitor monitor(&settings, std::make_unique<FakeWatcher>(0u, false));
    EXPECT_FALSE(monitor.start());
    EXPECT_FALSE(monitor.isRunning());
    EXPECT_EQ(settings.networkType, Zida::NetworkSettings::Online);
}

} // namespace
