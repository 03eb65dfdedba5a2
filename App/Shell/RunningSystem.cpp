/*
 * Fills a description of the system, on Linux from uname and elsewhere from the toolkit's platform
 * information.
 */
#include "Shell/RunningSystem.h"

#include <cstdio>

#ifdef __LINUX__
#include <sys/utsname.h>
#endif

RunningSystem RunningSystem::Get()
{
    RunningSystem system;
    // The pointer size tells the bitness of this process, not of the kernel.
    system.bitness = sizeof(void*) == 8 ? "64 bit" : "32 bit";
#ifdef __LINUX__
    system.id = wxOS_UNIX_LINUX;
    struct utsname names {};
    if (::uname(&names) == 0) {
        // A release "6.1.0-13-amd64" gives 6 and 1; if uname fails, both stay 0 and the
        // description stays empty.
        std::sscanf(names.release, "%d.%d", &system.major, &system.minor);
        system.description = wxString::Format("%s %s %s", names.sysname, names.release, names.machine);
    }
#else
    const wxPlatformInfo& platform = wxPlatformInfo::Get();
    system.id = platform.GetOperatingSystemId();
    system.major = platform.GetOSMajorVersion();
    system.minor = platform.GetOSMinorVersion();
    system.description = platform.GetOperatingSystemDescription();
    system.bitness = platform.GetBitnessName();
#endif
    return system;
}
