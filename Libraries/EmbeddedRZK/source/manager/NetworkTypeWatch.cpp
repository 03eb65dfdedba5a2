/*
 * Subscribes to the network type event on construction and passes its changes to the manager.
 */
#include "manager/NetworkTypeWatch.h"

#include "manager/ContentManager.h"

#include <Poco/Delegate.h>

namespace Zida {

NetworkTypeWatch::NetworkTypeWatch(ContentManager& manager)
    : _manager(manager)
{
    NetworkSettings::defaultSettings().networkTypeEvent += Poco::delegate(this, &NetworkTypeWatch::onNetworkTypeChanged);
}

NetworkTypeWatch::~NetworkTypeWatch()
{
    // Poco finds the delegate to remove by object and method, so both must match the
    // constructor's.
    NetworkSettings::defaultSettings().networkTypeEvent -= Poco::delegate(this, &NetworkTypeWatch::onNetworkTypeChanged);
}

void NetworkTypeWatch::onNetworkTypeChanged(const NetworkSettings::NetworkType& type)
{
    _manager.networkTypeChanged(type);
}

} // namespace Zida
