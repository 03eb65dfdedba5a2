#pragma once

#include <string>

namespace Zida {

// How this computer names itself to the service in download reports. The
// application stores it once at start-up; every thread may read it.
struct DeviceDescription {
    std::string machineName; // the network host name
    std::string guid;        // the content manager's unique machine id

    static void setCurrent(const DeviceDescription& description);
    // Empty texts until the application has stored one.
    static DeviceDescription current();
};

} // namespace Zida
