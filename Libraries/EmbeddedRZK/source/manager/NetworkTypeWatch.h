#pragma once

#include "net/NetworkSettings.h"

namespace Zida {

class ContentManager;

// Hands the process-wide network type changes to the content manager's
// download queue for as long as it lives. The changes arrive on the thread
// of the system's reachability callbacks.
class NetworkTypeWatch {
public:
    explicit NetworkTypeWatch(ContentManager& manager);
    ~NetworkTypeWatch();
    NetworkTypeWatch(const NetworkTypeWatch&) = delete;
    NetworkTypeWatch& operator=(const NetworkTypeWatch&) = delete;

private:
    void onNetworkTypeChanged(const NetworkSettings::NetworkType& type);

    ContentManager& _manager;
};

} // namespace Zida
