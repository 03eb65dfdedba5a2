#pragma once

#include "support/TempDir.h"

#include <sys/types.h>

#include <string>

namespace VornTest {

// A sound server of the test's own for as long as the object lives:
// PulseAudio with one sink (a null sink unless another module is named), in
// a private folder with its own socket,
// named by the process's PULSE_SERVER meanwhile. A player then sounds
// through a real audio sink whose clock runs as the sound is played, as on
// a person's desktop. Ends the server it started, and the server ends with
// the test's process however that ends: a server left behind would hold
// the test's output open, and ctest waits for that output to close.
class SoundServer {
public:
    SoundServer();
    // How the server's threads are scheduled: a real-time server (where the
    // test may give one) keeps ahead of whatever else the machine runs.
    enum class Priority { Ordinary, RealTime };
    // The sink is the module loaded with its arguments, as
    // "module-pipe-sink file=/tmp/x/fifo sink_name=card".
    explicit SoundServer(const std::string& sinkModule, Priority priority = Priority::Ordinary);
    ~SoundServer();
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    // Whether the server takes connections (within a deadline of the start);
    // false also when PulseAudio is not installed.
    bool running() const { return m_running; }
    // Holds all sound back, as a server whose device does not take it (its
    // sink suspended), or lets it go again: a player's sound sink then waits
    // with what it has to play. False when the server did not do it.
    bool holdSound(bool held);
    // The server's private folder.
    const std::string& folder() const { return m_dir.path(); }

private:
    TempDir m_dir;
    pid_t m_process = -1;
    bool m_running = false;
};

} // namespace VornTest
