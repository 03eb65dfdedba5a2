#pragma once

#include <string>

// What a fatal signal or std::terminate leaves behind for the next start: a
// crash report in the report folder, named "<application>_<time>_<pid>.crash",
// and a marker file that names it. Writing them is async-signal-safe: no
// allocation, no lock, no standard I/O, only open, write and close on paths
// prepared beforehand.
namespace Platform {
namespace CrashMarker {

// Prepares the signal-time writing: creates the report folder (owner only)
// and keeps the paths and texts in fixed buffers. Texts longer than the
// buffers are cut. Call once at start-up, from the main thread.
void arm(const std::string& reportFolder, const std::string& markerPath, const std::string& application,
         const std::string& version);

// Async-signal-safe. Writes the crash report (application, version, time,
// process id, the reason and the call stack) and then the marker. Does
// nothing before arm(). Returns false when the report could not be written.
bool writeFromSignalHandler(const char* reason);

// Makes every fatal signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) and
// std::terminate write the report and the marker, once per process, before
// the process ends as the signal would have ended it. On the main thread
// the handlers run on a stack of their own, so that a stack overflow there
// is reported too. Call after arm(), from the main thread.
void catchFatalEnds();

// The report the marker of an earlier run names, or empty when there is no
// marker; the marker is removed, so that a crash is offered once. A marker
// that this process's own fatal end wrote, on whichever thread, is left for
// the next start, and a fatal end on another thread meanwhile writes its
// marker only once the take is done.
std::string takeMarker(const std::string& markerPath);

} // namespace CrashMarker
} // namespace Platform
