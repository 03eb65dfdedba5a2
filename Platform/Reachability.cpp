#include "Platform/Reachability.h"

#include <Poco/Event.h>
#include <Poco/Mutex.h>
#include <Poco/Runnable.h>
#include <Poco/Thread.h>

#include <fstream>
#include <sstream>

namespace Platform {

namespace {

constexpr unsigned long routeUp = 0x0001;  // RTF_UP

bool readText(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream out;
    out << in.rdbuf();
    text = out.str();
    return true;
}

bool parseHex(const std::string& text, unsigned long& value)
{
    if (text.empty() || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    value = std::stoul(text, nullptr, 16);
    return true;
}

// Iface Destination Gateway Flags ... with a heading line.
bool hasIPv4DefaultRoute(const std::string& table)
{
    std::istringstream lines(table);
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string iface, destination, gateway, flags;
        unsigned long flagBits = 0;
        if (!(fields >> iface >> destination >> gateway >> flags) || !parseHex(flags, flagBits))
            continue;
        if (iface != "lo" && destination == "00000000" && (flagBits & routeUp))
            return true;
    }
    return false;
}

// destination prefix-length source source-length next-hop metric refcount use flags iface
bool hasIPv6DefaultRoute(const std::string& table)
{
    std::istringstream lines(table);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string destination, prefixLength, source, sourceLength, nextHop, metric, refs, use, flags, iface;
        unsigned long flagBits = 0;
        if (!(fields >> destination >> prefixLength >> source >> sourceLength >> nextHop >> metric >> refs >> use
                >> flags >> iface) || !parseHex(flags, flagBits))
            continue;
        const bool isDefault = prefixLength == "00" && destination.find_first_not_of('0') == std::string::npos;
        if (isDefault && iface != "lo" && (flagBits & routeUp))
            return true;
    }
    return false;
}

class RouteReachabilityWatcher : public ReachabilityWatcher, private Poco::Runnable {
public:
    RouteReachabilityWatcher(const RouteTableSources& sources, long intervalMilliseconds)
        : sources(sources), interval(intervalMilliseconds), thread("Reachability")
    {
    }

    ~RouteReachabilityWatcher() override { stop(); }

    bool start(Callback newCallback) override
    {
        Poco::FastMutex::ScopedLock lock(mutex);
        if (thread.isRunning())
            return true;
        if (!currentFlags(lastFlags))
            lastFlags = 0;
        callback = std::move(newCallback);
        stopRequested.reset();
        thread.start(*this);
        return true;
    }

    void stop() override
    {
        Poco::FastMutex::ScopedLock lock(mutex);
        if (!thread.isRunning())
            return;
        stopRequested.set();
        thread.join();
    }

    bool currentFlags(unsigned& flags) override
    {
        std::string ipv4, ipv6;
        const bool haveIPv4 = readText(sources.ipv4, ipv4);
        const bool haveIPv6 = readText(sources.ipv6, ipv6);
        if (!haveIPv4 && !haveIPv6)
            return false;
        flags = reachabilityFlagsFromRouteTables(ipv4, ipv6);
        return true;
    }

private:
    void run() override
    {
        while (!stopRequested.tryWait(interval)) {
            unsigned flags = 0;
            if (currentFlags(flags) && flags != lastFlags) {
                lastFlags = flags;
                callback(flags);
            }
        }
    }

    const RouteTableSources sources;
    const long interval;
    Poco::FastMutex mutex;
    Poco::Thread thread;
    Poco::Event stopRequested;
    Callback callback;
    unsigned lastFlags = 0;
};

} // namespace

unsigned reachabilityFlagsFromRouteTables(const std::string& ipv4Table, const std::string& ipv6Table)
{
    return hasIPv4DefaultRoute(ipv4Table) || hasIPv6DefaultRoute(ipv6Table) ? ReachabilityReachable : 0u;
}

std::unique_ptr<ReachabilityWatcher> createRouteReachabilityWatcher(
    const RouteTableSources& sources, long intervalMilliseconds)
{
    return std::make_unique<RouteReachabilityWatcher>(sources, intervalMilliseconds);
}

} // namespace Platform
