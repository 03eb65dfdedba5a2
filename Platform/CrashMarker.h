#pragma once

#include <string>

// What a fatal signal leaves behind for the next start: a crash report in
// the report folder, named "<application>_<time>_<pid>.crash", and a marker
// file that names it. Writing them is async-signal-safe: no allocation, no
// lock, no standard I/O, only open, write and close on paths prepared
// beforehand.
namespace Platform {
namespace CrashMarker {

// Prepares the signal-time writing: creates the report folder (owner only)
// and keeps the paths and texts in fixed buffers. Texts longer than the
// buffers are cut. Call once at start-up, from the main thread.
void arm(const std::string& reportFolder, const std::string& markerPath, const std::string& application,
         const std::string& version);

// Async-signal-safe. Writes the crash report (application, version, signal
// time, process id and the call stack) and then the marker. Does nothing
// before arm(). Returns false when the report could not be written.
bool writeFromSignalHandler();

// The report the marker names, or empty when there is no marker; the marker
// is removed, so that a crash is offered once.
std::string takeMarker(const std::string& markerPath);

} // namespace CrashMarker
} // namespace Platform
