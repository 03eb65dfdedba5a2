/*
 * Checks how reachability is judged from the text of the kernel's IPv4 and IPv6 route tables,
 * without sending anything to the host. The table-driven part passes table texts straight to the
 * judging function and compares its flags. The watcher tests put such texts into files, then ask
 * for the flags directly or wait for a callback after a file is rewritten. Both parts share the
 * sample tables defined first.
 */
#include "Platform/Reachability.h"

#include "support/TempDir.h"

#include <Poco/Event.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>

namespace {

// Used alone, the heading is a readable table that holds no route.
const char* const ipv4Heading =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

const std::string defaultRoute = std::string(ipv4Heading) + "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n";
// 192.0.2.0/24 on eth0 and 10.8.0.0/16 through a tunnel, no default route.
const std::string localRoutes = std::string(ipv4Heading)
    + "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
    + "tun0\t0000080A\t00000000\t0001\t0\t0\t0\t0000FFFF\t0\t0\t0\n";
// What a machine without a network holds: loopback only.
const std::string loopbackOnly = std::string(ipv4Heading);
// The second line has prefix length 00 and so would match any address, but it is a reject route on
// lo and must not count as a way out.
const std::string loopbackOnlyIPv6 =
    "00000000000000000000000000000001 80 00000000000000000000000000000000 00 00000000000000000000000000000000 00000000 00000002 00000000 80200001       lo\n"
    "00000000000000000000000000000000 00 00000000000000000000000000000000 00 00000000000000000000000000000000 ffffffff 00000001 00000000 00200200       lo\n";
// A default route, ::/0, through the gateway fd00::1 on eth0.
const std::string ipv6Default =
    "00000000000000000000000000000000 00 00000000000000000000000000000000 00 fd000000000000000000000000000001 00000400 00000002 00000000 00000003     eth0\n";
// Prefix lengths are hexadecimal too: 40 is 64 bits and 08 is 8, giving fe80::/64 for link-local
// addresses and ff00::/8 for multicast. Neither leads beyond the link.
const std::string ipv6LinkOnly =
    "fe800000000000000000000000000000 40 00000000000000000000000000000000 00 00000000000000000000000000000000 00000100 00000002 00000000 00000001     eth0\n"
    "ff000000000000000000000000000000 08 00000000000000000000000000000000 00 00000000000000000000000000000000 00000100 00000003 00000000 00000001     eth0\n";
// fd00::/64, which covers fd00::42 but not 2001:db8::1.
const std::string ipv6Site =
    "fd000000000000000000000000000000 40 00000000000000000000000000000000 00 00000000000000000000000000000000 00000100 00000001 00000000 00000001     eth0\n";

struct RouteCase {
    const char* name;
    std::string host;
    std::string ipv4;
    std::string ipv6;
    unsigned flags;
};

// GoogleTest finds this function by the argument's type and prints the case's name instead of the
// raw contents of the struct.
void PrintTo(const RouteCase& c, std::ostream* os)
{
    *os << c.name;
}

class RouteTables : public ::testing::TestWithParam<RouteCase> {};

TEST_P(RouteTables, judgeTheServiceHost)
{
    const RouteCase& c = GetParam();
    EXPECT_EQ(Platform::reachabilityFlagsForHost(c.host, c.ipv4, c.ipv6), c.flags);
}

constexpr unsigned reachable = Platform::ReachabilityReachable;

INSTANTIATE_TEST_SUITE_P(Tables, RouteTables, ::testing::Values(
    // Loopback needs no route at all.
    RouteCase{"loopback address without a network", "127.0.0.1", loopbackOnly, loopbackOnlyIPv6, reachable},
    RouteCase{"other loopback address", "127.1.2.3", "", "", reachable},
    RouteCase{"localhost", "localhost", "", "", reachable},
    RouteCase{"ipv6 loopback", "::1", "", "", reachable},
    // An address is reachable behind any route that covers it.
    RouteCase{"address behind the default route", "203.0.113.9", defaultRoute, "", reachable},
    RouteCase{"address on the local network", "192.0.2.77", localRoutes, "", reachable},
    RouteCase{"address behind a tunnel route", "10.8.200.1", localRoutes, "", reachable},
    RouteCase{"address no route covers", "203.0.113.9", localRoutes, "", 0u},
    RouteCase{"address beside a route's prefix", "10.9.0.1", localRoutes, "", 0u},
    RouteCase{"address without a network", "192.0.2.1", loopbackOnly, loopbackOnlyIPv6, 0u},
    RouteCase{"default route down", "203.0.113.9",
        std::string(ipv4Heading) + "eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n", "", 0u},
    RouteCase{"ipv6 address behind the default route", "2001:db8::1", "", ipv6Default, reachable},
    RouteCase{"ipv6 address on a site route", "fd00::42", "", ipv6Site, reachable},
    RouteCase{"ipv6 address no route covers", "2001:db8::1", "", ipv6Site + ipv6LinkOnly, 0u},
    RouteCase{"ipv6 address under a reject route", "2001:db8::1", "", loopbackOnlyIPv6, 0u},
    // A name is never looked up: any route off loopback may lead to it.
    RouteCase{"name behind the default route", "www.vorn-media.example", defaultRoute, "", reachable},
    RouteCase{"name with a local network only", "www.vorn-media.example", localRoutes, "", reachable},
    RouteCase{"name with ipv6 beyond the link", "www.vorn-media.example", loopbackOnly, ipv6Site, reachable},
    RouteCase{"name with link-local ipv6 only", "www.vorn-media.example", loopbackOnly, ipv6LinkOnly, 0u},
    RouteCase{"name without a network", "www.vorn-media.example", loopbackOnly, loopbackOnlyIPv6, 0u},
    RouteCase{"name with a default route on loopback", "www.vorn-media.example",
        std::string(ipv4Heading) + "lo\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n", "", 0u},
    RouteCase{"garbage", "www.vorn-media.example", "no table here\n\x01\x02", "also\tnot a table", 0u},
    RouteCase{"empty", "192.0.2.1", "", "", 0u}),
    [](const auto& info) {
        std::string name = info.param.name;
        // Test names may hold only letters, digits and underscores, so "ipv6 loopback" becomes
        // ipv6_loopback. Names must still differ after this, or GoogleTest rejects the suite.
        for (char& c : name)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(RouteReachabilityWatcher, reportsTheFlagsWhenTheRouteTableChanges)
{
    VornTest::TempDir dir;
    // The IPv6 table is never written: one readable table is enough to judge by.
    Platform::RouteTableSources sources{dir.write("route", ipv4Heading), dir.file("missing-ipv6")};
    auto watcher = Platform::createRouteReachabilityWatcher("www.vorn-media.example", sources, 5);

    // 99 is no expected result, so the 0 below must have been written by currentFlags.
    unsigned flags = 99;
    ASSERT_TRUE(watcher->currentFlags(flags));
    EXPECT_EQ(flags, 0u);

    // The test blocks while it waits, so the callback comes from another thread. It stores the
    // flags before it sets the event, so that the woken test reads the new value.
    std::atomic<unsigned> reported{0};
    Poco::Event changed;
    ASSERT_TRUE(watcher->start([&](unsigned f) {
        reported = f;
        changed.set();
    }));
    dir.write("route", defaultRoute);
    ASSERT_TRUE(changed.tryWait(10000));
    EXPECT_EQ(reported.load(), unsigned(Platform::ReachabilityReachable));
    // The callback refers to locals declared after the watcher, which are destroyed before it, so
    // watching is stopped while they still exist.
    watcher->stop();
}

TEST(RouteReachabilityWatcher, cannotReadFlagsWithoutAnyTable)
{
    VornTest::TempDir dir;
    // A loopback address is reachable even with empty tables, so the failure here can only come
    // from both files being absent.
    auto watcher = Platform::createRouteReachabilityWatcher("127.0.0.1", {dir.file("a"), dir.file("b")});
    unsigned flags = 0;
    EXPECT_FALSE(watcher->currentFlags(flags));
}

TEST(RouteReachabilityWatcher, judgesTheHostItIsGiven)
{
    VornTest::TempDir dir;
    auto watcher = Platform::createRouteReachabilityWatcher(
        "203.0.113.9", {dir.write("route", localRoutes), dir.file("missing-ipv6")});
    unsigned flags = 99;
    ASSERT_TRUE(watcher->currentFlags(flags));
    EXPECT_EQ(flags, 0u);
    watcher->setHost("192.0.2.5");
    ASSERT_TRUE(watcher->currentFlags(flags));
    EXPECT_EQ(flags, reachable);
}

} // namespace
