#pragma once

#include <functional>
#include <memory>
#include <string>

// Whether the network can carry traffic to the service's host, in the flag
// bits the library's network monitor maps to a network type.
namespace Platform {

enum ReachabilityFlag : unsigned {
    ReachabilityTransientConnection = 1u << 0,
    ReachabilityReachable = 1u << 1,
    ReachabilityConnectionRequired = 1u << 2,
};

// The flags for a host, judged from the kernel's routing tables in the text
// form of /proc/net/route and /proc/net/ipv6_route: Reachable for a loopback
// host ("localhost", 127.0.0.0/8, ::1) whatever the tables hold; for an
// address, when a route that is up covers it (a default route or a narrower
// one); for a host name, which is never looked up, when any route that is up
// leaves through an interface other than loopback. Otherwise no flag.
unsigned reachabilityFlagsForHost(const std::string& host, const std::string& ipv4Table, const std::string& ipv6Table);

struct RouteTableSources {
    std::string ipv4{"/proc/net/route"};
    std::string ipv6{"/proc/net/ipv6_route"};
};

// Reports the reachability flags at start and whenever they change.
class ReachabilityWatcher {
public:
    using Callback = std::function<void(unsigned flags)>;

    virtual ~ReachabilityWatcher() = default;

    // Begins watching; the callback runs on a thread of the watcher. False
    // when watching cannot begin.
    virtual bool start(Callback callback) = 0;
    // Stops watching; no callback runs after it returns.
    virtual void stop() = 0;
    // The flags now; false when they cannot be read.
    virtual bool currentFlags(unsigned& flags) = 0;
    // Judges the flags for another host from now on (a name or an address,
    // without brackets).
    virtual void setHost(const std::string& host) = 0;
};

// The Linux watcher: reads the routing tables on a thread of its own every
// interval and calls back when the flags differ from the last ones read.
// It answers from the routing table alone and never resolves a host name, so
// watching sends nothing over the network.
std::unique_ptr<ReachabilityWatcher> createRouteReachabilityWatcher(const std::string& host,
    const RouteTableSources& sources = RouteTableSources(), long intervalMilliseconds = 2000);

} // namespace Platform
