#pragma once

#include <wx/platinfo.h>
#include <wx/string.h>

// The operating system this process runs on. On Linux read from the kernel
// directly: the toolkit's platform information also looks up the
// distribution by running lsb_release and other tools, which takes seconds
// the first time and would hold up the window that asked.
struct RunningSystem {
    wxOperatingSystemId id = wxOS_UNKNOWN;
    int major = 0;
    int minor = 0;
    // As "<system> <release> <machine>", for example "Linux 6.1.0-13-amd64 x86_64".
    wxString description;
    // "32 bit" or "64 bit".
    wxString bitness;

    static RunningSystem Get();
};
