/*
 * Turns the watcher's reachability flags into the Online or Offline type held by the settings.
 * Reports on the watcher's thread, start() and setHost() all go through updateStatus(), so one
 * mapping serves them. The settings are not owned and must outlive the monitor, as reports can
 * come in until stop() is through.
 */
#include "net/NetworkStatusMonitor.h"

#include "net/NetworkSettings.h"

#include "Platform/Reachability.h"

namespace Zida {

NetworkStatusMonitor::NetworkStatusMonitor(NetworkSettings* settings)
    : NetworkStatusMonitor(settings, Platform::createRouteReachabilityWatcher(NetworkSettings::ServiceWebHost))
{
}

NetworkStatusMonitor::NetworkStatusMonitor(
    NetworkSettings* settings, std::unique_ptr<Platform::ReachabilityWatcher> watcher)
    : settings(settings), watcher(std::move(watcher))
{
}

NetworkStatusMonitor::~NetworkStatusMonitor()
{
    // Joins the watcher's thread, so no report reaches a destroyed monitor.
    stop();
}

bool NetworkStatusMonitor::start()
{
    if (running)
        return true;
    if (!watcher->start([this](unsigned flags) { updateStatus(flags); }))
        return false;
    // Read only once the watcher runs, so a change between the two steps is still reported; a
    // failed read leaves the network type as it was.
    unsigned flags = 0;
    if (watcher->currentFlags(flags))
        updateStatus(flags);
    running = true;
    return true;
}

void NetworkStatusMonitor::stop()
{
    watcher->stop();
    running = false;
}

void NetworkStatusMonitor::setHost(const std::string& host)
{
    watcher->setHost(host);
    unsigned flags = 0;
    if (running && watcher->currentFlags(flags))
        updateStatus(flags);
}

void NetworkStatusMonitor::updateStatus(unsigned int flags)
{
    settings->setNetworkType(static_cast<NetworkSettings::NetworkType>(networkTypeForFlags(flags)));
}

int NetworkStatusMonitor::networkTypeForFlags(unsigned int flags)
{
    const unsigned transientAndRequired =
        Platform::ReachabilityTransientConnection | Platform::ReachabilityConnectionRequired;
    const bool reachable = (flags & Platform::ReachabilityReachable) != 0;
    // Compared with the whole mask, not with zero: reachable with just one of the two bits set is
    // still Online.
    if (reachable && (flags & transientAndRequired) != transientAndRequired)
        return NetworkSettings::Online;
    return NetworkSettings::Offline;
}

} // namespace Zida
