#include "Platform/Reachability.h"

#include "support/TempDir.h"

#include <Poco/Event.h>

#include <gtest/gtest.h>

#include <atomic>

namespace {

const char* const ipv4Heading =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

struct RouteCase {
    const char* name;
    std::string ipv4;
    std::string ipv6;
    unsigned flags;
};

void PrintTo(const RouteCase& c, std::ostream* os)
{
    *os << c.name;
}

class RouteTables : public ::testing::TestWithParam<RouteCase> {};

TEST_P(RouteTables, giveReachableOnlyForAnUpDefaultRouteOffLoopback)
{
    EXPECT_EQ(Platform::reachabilityFlagsFromRouteTables(GetParam().ipv4, GetParam().ipv6), GetParam().flags);
}

INSTANTIATE_TEST_SUITE_P(Tables, RouteTables, ::testing::Values(
    RouteCase{"ipv4 default route", std::string(ipv4Heading) + "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n",
        "", Platform::ReachabilityReachable},
    RouteCase{"ipv4 local network only", std::string(ipv4Heading) + "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n",
        "", 0u},
    RouteCase{"ipv4 default route down", std::string(ipv4Heading) + "eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n",
        "", 0u},
    RouteCase{"ipv4 default route on loopback", std::string(ipv4Heading) + "lo\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n",
        "", 0u},
    RouteCase{"ipv6 default route", std::string(ipv4Heading),
        "00000000000000000000000000000000 00 00000000000000000000000000000000 00 fd000000000000000000000000000001 00000400 00000002 00000000 00000003     eth0\n",
        Platform::ReachabilityReachable},
    RouteCase{"ipv6 link-local only", "",
        "fe800000000000000000000000000000 40 00000000000000000000000000000000 00 00000000000000000000000000000000 00000100 00000002 00000000 00000001     eth0\n",
        0u},
    RouteCase{"garbage", "no table here\n\x01\x02", "also\tnot a table", 0u},
    RouteCase{"empty", "", "", 0u}));

TEST(RouteReachabilityWatcher, reportsTheFlagsWhenTheRouteTableChanges)
{
    VornTest::TempDir dir;
    Platform::RouteTableSources sources{dir.write("route", ipv4Heading), dir.file("missing-ipv6")};
    auto watcher = Platform::createRouteReachabilityWatcher(sources, 5);

    unsigned flags = 99;
    ASSERT_TRUE(watcher->currentFlags(flags));
    EXPECT_EQ(flags, 0u);

    std::atomic<unsigned> reported{0};
    Poco::Event changed;
    ASSERT_TRUE(watcher->start([&](unsigned f) {
        reported = f;
        changed.set();
    }));
    dir.write("route", std::string(ipv4Heading) + "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n");
    ASSERT_TRUE(changed.tryWait(10000));
    EXPECT_EQ(reported.load(), unsigned(Platform::ReachabilityReachable));
    watcher->stop();
}

TEST(RouteReachabilityWatcher, cannotReadFlagsWithoutAnyTable)
{
    VornTest::TempDir dir;
    auto watcher = Platform::createRouteReachabilityWatcher({dir.file("a"), dir.file("b")});
    unsigned flags = 0;
    EXPECT_FALSE(watcher->currentFlags(flags));
}

} // namespace
