#pragma once

#include <string>
#include <vector>

// A description of the computer for support reports.
namespace Platform {

// One source of the profile: a file read as it stands, or a program run
// with an argument vector (never through a shell).
struct SystemProfileSource {
    std::string title;
    std::string file;                 // read when not empty
    std::vector<std::string> command; // program and arguments otherwise
};

// The kernel, the distribution, the processor, the memory, the block devices
// and file systems and, where lspci is installed, the PCI devices.
std::vector<SystemProfileSource> systemProfileSources();

// The text of every source, each under a heading line "== title ==", as
// lines without line ends. A source that cannot be read or run leaves a line
// saying so. False, with nothing collected, when no source gave anything.
bool collectSystemProfile(const std::vector<SystemProfileSource>& sources, std::vector<std::string>& lines);

} // namespace Platform
