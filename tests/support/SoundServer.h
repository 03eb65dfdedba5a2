#pragma once

#include "support/TempDir.h"

#include <Poco/Process.h>

#include <memory>

namespace VornTest {

// A sound server of the test's own for as long as the object lives:
// PulseAudio with a null sink, in a private folder with its own socket,
// named by the process's PULSE_SERVER meanwhile. A player then sounds
// through a real audio sink whose clock runs as the sound is played, as on
// a person's desktop. Ends the server it started.
class SoundServer {
public:
    SoundServer();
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

private:
    TempDir m_dir;
    std::unique_ptr<Poco::ProcessHandle> m_process;
    bool m_running = false;
};

} // namespace VornTest
