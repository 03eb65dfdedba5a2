#pragma once

#include <memory>
#include <string>

namespace Platform {
class ReachabilityWatcher;
}

namespace Zida {

class NetworkSettings;

class NetworkStatusMonitorBase {
public:
    virtual ~NetworkStatusMonitorBase() = default;
    virtual bool start() = 0;
    virtual void stop() = 0;
};

// Follows whether the service can be reached and sets the network type of
// the settings it reports to: at start and whenever the system reports a
// change, on the watcher's thread.
class NetworkStatusMonitor : public NetworkStatusMonitorBase {
public:
    // Watches with the system's watcher, for the service's public web site
    // until setHost names the service's own host.
    explicit NetworkStatusMonitor(NetworkSettings* settings);
    NetworkStatusMonitor(NetworkSettings* settings, std::unique_ptr<Platform::ReachabilityWatcher> watcher);
    ~NetworkStatusMonitor() override;

    NetworkStatusMonitor(const NetworkStatusMonitor&) = delete;
    NetworkStatusMonitor& operator=(const NetworkStatusMonitor&) = delete;

    bool start() override;
    void stop() override;

    // Judges reachability for this host from now on; while running, the
    // network type follows at once.
    void setHost(const std::string& host);

    // Maps the reachability flags and sets the network type, as a report of
    // the watcher does.
    void updateStatus(unsigned int flags);

    bool isRunning() const { return running; }

    // Online when reachable, unless the connection is both transient and
    // still to be made; offline otherwise.
    static int networkTypeForFlags(unsigned int flags);

private:
    NetworkSettings* settings;
    bool running = false;
    std::unique_ptr<Platform::ReachabilityWatcher> watcher;
};

} // namespace Zida
