#pragma once

// The threads this program's own code started and that still run, told from
// the threads the system's libraries start for themselves (the script
// engine's heap scavenger, GLib's and GStreamer's workers, the renderer's).
//
// The program's pthread_create is the one defined with this class: it asks
// who is starting the thread. The stack is read from the caller outwards,
// past the layers through which our code starts threads (the C library,
// std::thread, Poco's threads, pools and servers); the first frame beyond
// them tells: in this program (where the content library, the updater and
// the application are linked in) the thread is ours, in any other library
// it is that library's. A stack of nothing but those layers (a Poco pool
// growing from a Poco server's thread) is ours too: only our code uses Poco.
// Threads started through GLib count as the system's: our code never starts
// a GLib thread of its own.

#include <string>
#include <vector>

namespace VornTest {

class OwnThreads {
public:
    // The kernel's thread ids of our threads still running, oldest first.
    static std::vector<int> running();
    // "<id> <name>" for each, for a failure message.
    static std::string describe(const std::vector<int>& threads);
};

} // namespace VornTest
