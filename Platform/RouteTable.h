#pragma once

#include <array>
#include <string>
#include <vector>

namespace Platform {

// The kernel's routes in the text form of /proc/net/route and
// /proc/net/ipv6_route, read without touching the network: which of them can
// carry traffic to an address. Lines that do not parse are skipped, so a
// table of garbage holds no route.
class RouteTable {
public:
    RouteTable(const std::string& ipv4Table, const std::string& ipv6Table);

    // True when a route that is up and not a reject route covers the
    // address (an IPv4 or IPv6 literal): a default route or any narrower one.
    bool carries(const std::string& address) const;
    // True when a route that is up leaves through an interface other than
    // loopback and reaches beyond the link's own IPv6 addresses (every
    // interface that is up has those): the most that can be said of a host
    // whose address is unknown.
    bool hasOutsideRoute() const;

private:
    using Bytes = std::array<unsigned char, 16>;

    struct Route {
        Bytes destination{};
        unsigned prefixLength = 0;
        bool ipv6 = false;
        bool loopback = false;
        bool linkOnly = false;
    };

    void readIPv4(const std::string& table);
    void readIPv6(const std::string& table);
    static bool covers(const Route& route, const Bytes& address, bool ipv6);

    std::vector<Route> routes;
};

// True for "localhost" and for addresses of the loopback networks
// (127.0.0.0/8, ::1), which need no route.
bool isLoopbackHost(const std::string& host);
// True for an IPv4 or IPv6 address literal, false for a host name.
bool isAddressLiteral(const std::string& host);

} // namespace Platform
