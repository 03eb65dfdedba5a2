/*
 * Judges from the text of the kernel's routing tables whether a host can be reached, and watches
 * that judgement on a thread. The watcher reads both tables once per interval, computes the flags
 * and calls back when they differ from the last ones. start and stop are serialized by one mutex,
 * while a second one guards the host, which may be replaced during watching.
 */
#include "Platform/Reachability.h"

#include "Platform/RouteTable.h"

#include <Poco/Event.h>
#include <Poco/Mutex.h>
#include <Poco/Runnable.h>
#include <Poco/Thread.h>

#include <fstream>
#include <sstream>

namespace Platform {

namespace {

bool readText(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream out;
    // Read to the end of the stream, since files under /proc report no useful size.
    out << in.rdbuf();
    text = out.str();
    return true;
}

class RouteReachabilityWatcher : public ReachabilityWatcher, private Poco::Runnable {
public:
    RouteReachabilityWatcher(const std::string& host, const RouteTableSources& sources, long intervalMilliseconds)
        : sources(sources), interval(intervalMilliseconds), thread("Reachability"), host(host)
    {
    }

    // Ends the thread while the members it uses still exist.
    ~RouteReachabilityWatcher() override { stop(); }

    bool start(Callback newCallback) override
    {
        Poco::FastMutex::ScopedLock lock(mutex);
        if (thread.isRunning())
            return true;
        // The baseline for the first comparison, set before the thread starts because run then
        // uses lastFlags without a lock. Unreadable tables count as no flags.
        if (!currentFlags(lastFlags))
            lastFlags = 0;
        callback = std::move(newCallback);
        stopRequested.reset();
        thread.start(*this);
        return true;
    }

    // Holds mutex until the thread has ended, so it must not be called from the callback, which
    // runs on that very thread.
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
        // One readable table is enough; the other then counts as empty, as on a machine without
        // IPv6.
        if (!haveIPv4 && !haveIPv6)
            return false;
        flags = reachabilityFlagsForHost(watchedHost(), ipv4, ipv6);
        return true;
    }

    void setHost(const std::string& newHost) override
    {
        // Takes effect at the next reading of the flags and triggers no callback itself.
        Poco::FastMutex::ScopedLock lock(hostMutex);
        host = newHost;
    }

private:
    std::string watchedHost() const
    {
        Poco::FastMutex::ScopedLock lock(hostMutex);
        return host;
    }

    void run() override
    {
        // The wait is both the pause between readings and the check for stop, which therefore need
        // not sit out the interval.
        while (!stopRequested.tryWait(interval)) {
            unsigned flags = 0;
            // A round in which no table can be read is skipped and leaves lastFlags alone.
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
    // Separate from mutex, because stop holds that one while joining a thread that needs the host:
    // with a single mutex both would wait forever.
    mutable Poco::FastMutex hostMutex;
    std::string host;
};

} // namespace

unsigned reachabilityFlagsForHost(const std::string& host, const std::string& ipv4Table, const std::string& ipv6Table)
{
    if (isLoopbackHost(host))
        return ReachabilityReachable;
    const RouteTable routes(ipv4Table, ipv6Table);
    const bool reachable = routes.carries(host) || (!isAddressLiteral(host) && routes.hasOutsideRoute());
    return reachable ? ReachabilityReachable : 0u;
}

std::unique_ptr<ReachabilityWatcher> createRouteReachabilityWatcher(
    const std::string& host, const RouteTableSources& sources, long intervalMilliseconds)
{
    return std::make_unique<RouteReachabilityWatcher>(host, sources, intervalMilliseconds);
}

} // namespace Platform
