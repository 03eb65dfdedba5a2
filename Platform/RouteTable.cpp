/*
 * Parses the kernel's IPv4 and IPv6 routing tables into one list of routes and answers questions
 * about it. Lines that are malformed, not up or marked as reject are dropped while reading, so the
 * queries need not look at flags again. Both families share a 16-byte address form, of which IPv4
 * uses the first four bytes. The constructor fills the list and the queries only read it.
 */
#include "Platform/RouteTable.h"

#include <arpa/inet.h>

#include <cstdint>
#include <cstring>
#include <sstream>

namespace Platform {

namespace {

constexpr unsigned long routeUp = 0x0001;      // RTF_UP
constexpr unsigned long routeReject = 0x0200;  // RTF_REJECT

// The digit check and the limit of 8 digits come first, so stoul cannot throw and the value fits
// 32 bits. On false, value is left untouched.
bool parseHex(const std::string& text, unsigned long& value)
{
    if (text.empty() || text.size() > 8 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    value = std::stoul(text, nullptr, 16);
    return true;
}

bool usable(unsigned long flags)
{
    // For example, 0x0003 is usable, while 0x0201 is up but rejects its traffic.
    return (flags & routeUp) && !(flags & routeReject);
}

// Counts the leading one bits, after ntohl has put the address's first byte on top. On a
// little-endian machine the table's 00FFFFFF becomes 0xFFFFFF00, which gives 24. A mask of 0 gives
// 0, the default route.
unsigned prefixLengthOfMask(std::uint32_t networkOrderMask)
{
    unsigned length = 0;
    for (std::uint32_t bits = ntohl(networkOrderMask); bits & 0x80000000u; bits <<= 1)
        ++length;
    return length;
}

bool parseIPv4(const std::string& text, unsigned char (&bytes)[4])
{
    return inet_pton(AF_INET, text.c_str(), bytes) == 1;
}

bool parseIPv6(const std::string& text, unsigned char (&bytes)[16])
{
    return inet_pton(AF_INET6, text.c_str(), bytes) == 1;
}

// 32 hex digits, the address's bytes in network order.
bool parseIPv6Hex(const std::string& text, std::array<unsigned char, 16>& bytes)
{
    // The exact length keeps each two-digit substr below within the text.
    if (text.size() != 32)
        return false;
    for (size_t i = 0; i < 16; ++i) {
        unsigned long byte = 0;
        if (!parseHex(text.substr(2 * i, 2), byte))
            return false;
        bytes[i] = static_cast<unsigned char>(byte);
    }
    return true;
}

// Link-local unicast (fe80::/10) and multicast (ff00::/8).
bool isLinkOnly(const std::array<unsigned char, 16>& destination)
{
    // The second byte is compared by its top two bits only, as the /10 demands: fe80 to febf
    // match, fec0 does not.
    return (destination[0] == 0xFE && (destination[1] & 0xC0) == 0x80) || destination[0] == 0xFF;
}

} // namespace

RouteTable::RouteTable(const std::string& ipv4Table, const std::string& ipv6Table)
{
    readIPv4(ipv4Table);
    readIPv6(ipv6Table);
}

// Iface Destination Gateway Flags RefCnt Use Metric Mask ..., with a heading
// line. Destination and mask are printed as numbers in the machine's own
// byte order, so their memory holds the address in network order.
void RouteTable::readIPv4(const std::string& table)
{
    std::istringstream lines(table);
    std::string line;
    // Drops the heading line.
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string iface, destination, gateway, flags, refs, use, metric, mask;
        unsigned long destinationBits = 0, flagBits = 0, maskBits = 0;
        if (!(fields >> iface >> destination >> gateway >> flags >> refs >> use >> metric >> mask)
            || !parseHex(destination, destinationBits) || !parseHex(flags, flagBits) || !parseHex(mask, maskBits)
            || !usable(flagBits))
            continue;
        Route route;
        const auto destinationWord = static_cast<std::uint32_t>(destinationBits);
        std::memcpy(route.destination.data(), &destinationWord, 4);
        route.prefixLength = prefixLengthOfMask(static_cast<std::uint32_t>(maskBits));
        route.loopback = iface == "lo";
        routes.push_back(route);
    }
}

// destination prefix-length source source-length next-hop metric refcount
// use flags iface, without a heading line.
void RouteTable::readIPv6(const std::string& table)
{
    std::istringstream lines(table);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string destination, prefixLength, source, sourceLength, nextHop, metric, refs, use, flags, iface;
        unsigned long length = 0, flagBits = 0;
        Route route;
        // The prefix length is hexadecimal too: "40" means 64 and "80" means 128. The upper limit
        // matters to covers, which would otherwise read beyond the 16 bytes.
        if (!(fields >> destination >> prefixLength >> source >> sourceLength >> nextHop >> metric >> refs >> use
                >> flags >> iface)
            || !parseIPv6Hex(destination, route.destination) || !parseHex(prefixLength, length) || length > 128
            || !parseHex(flags, flagBits) || !usable(flagBits))
            continue;
        route.prefixLength = static_cast<unsigned>(length);
        route.ipv6 = true;
        route.loopback = iface == "lo";
        route.linkOnly = isLinkOnly(route.destination);
        routes.push_back(route);
    }
}

bool RouteTable::covers(const Route& route, const Bytes& address, bool ipv6)
{
    if (route.ipv6 != ipv6)
        return false;
    const unsigned whole = route.prefixLength / 8, rest = route.prefixLength % 8;
    if (std::memcmp(route.destination.data(), address.data(), whole) != 0)
        return false;
    // Needed for /128, where whole is 16 and no further byte exists. A prefix length of 0 also
    // ends here, having compared nothing, and so covers its whole family.
    if (rest == 0)
        return true;
    const auto mask = static_cast<unsigned char>(0xFF << (8 - rest));
    return (route.destination[whole] & mask) == (address[whole] & mask);
}

bool RouteTable::carries(const std::string& address) const
{
    Bytes bytes{};
    unsigned char ipv4[4];
    unsigned char ipv6[16];
    bool isIPv6 = false;
    if (parseIPv4(address, ipv4)) {
        std::memcpy(bytes.data(), ipv4, 4);
    } else if (parseIPv6(address, ipv6)) {
        std::memcpy(bytes.data(), ipv6, 16);
        isIPv6 = true;
    } else {
        // A host name is covered by no route; it is not looked up here.
        return false;
    }
    // One covering route is enough, so the narrowest is not searched for.
    for (const Route& route : routes)
        if (covers(route, bytes, isIPv6))
            return true;
    return false;
}

bool RouteTable::hasOutsideRoute() const
{
    // IPv4 routes never have linkOnly set, so for them the interface alone decides.
    for (const Route& route : routes)
        if (!route.loopback && !route.linkOnly)
            return true;
    return false;
}

bool isLoopbackHost(const std::string& host)
{
    if (host == "localhost")
        return true;
    unsigned char ipv4[4];
    if (parseIPv4(host, ipv4))
        return ipv4[0] == 127;
    unsigned char ipv6[16];
    if (!parseIPv6(host, ipv6))
        return false;
    static const unsigned char loopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    // Compares the parsed bytes, so other spellings such as 0:0:0:0:0:0:0:1 count as well.
    return std::memcmp(ipv6, loopback, 16) == 0;
}

bool isAddressLiteral(const std::string& host)
{
    unsigned char ipv4[4];
    unsigned char ipv6[16];
    return parseIPv4(host, ipv4) || parseIPv6(host, ipv6);
}

} // namespace Platform
