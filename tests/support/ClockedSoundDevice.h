#pragma once

#include "support/BeepDetector.h"
#include "support/SoundServer.h"
#include "support/TempDir.h"

#include <Poco/Process.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace VornTest {

// A sound card whose clock the test sets, behind a sound server of the
// test's own run in real time (PULSE_SERVER names it meanwhile), so that a
// busy machine does not leave the card dry: PulseAudio's pipe sink
// (s16le, 48000 Hz, stereo) whose FIFO a thread of the test takes from at
// exactly 48000 × (1 + clockError) frames a second of the steady clock,
// paced by absolute times, as a card's own crystal takes its samples. A
// silent stream keeps the device running, as a card runs. What it plays is
// heard by a beep detector; the times it tells are those at which a sample
// left the FIFO.
class ClockedSoundDevice {
public:
    explicit ClockedSoundDevice(double clockError);
    ~ClockedSoundDevice();
    ClockedSoundDevice(const ClockedSoundDevice&) = delete;
    ClockedSoundDevice& operator=(const ClockedSoundDevice&) = delete;

    // The steady clock's time now, in the nanoseconds the device tells its
    // times in.
    static std::int64_t now();

    // Whether the server runs and the device takes its sound; false also
    // when PulseAudio is not installed.
    bool running() const { return m_running; }
    // Starts of the beeps heard so far, in steady-clock nanoseconds.
    std::vector<std::int64_t> beeps() const;
    // The silences heard so far of at least `shortest` nanoseconds.
    std::vector<Silence> silences(std::int64_t shortest) const;
    // The first of them that began at or after `since`, as a pause or a
    // stop is heard; none while there is none yet.
    std::optional<Silence> silenceSince(std::int64_t since, std::int64_t shortest) const;
    // Whether sound has been heard for `lasting` nanoseconds without a
    // silence of `shortest`, from a moment at or after `since`.
    bool heardSoundSince(std::int64_t since, std::int64_t lasting, std::int64_t shortest) const;
    // How often the FIFO had less than a period's sound when the device
    // took it, as a card that ran dry.
    int shortTakes() const { return m_shortTakes; }
    // How often the thread came to a period more than 20 ms after it was
    // due, as a busy machine may hold it up.
    int lateTakes() const { return m_lateTakes; }

private:
    void takeSound(double framesPerSecond);

    TempDir m_dir;
    std::string m_fifo;
    SoundServer m_server;
    bool m_running = false;
    std::unique_ptr<Poco::ProcessHandle> m_silentStream;
    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_shortTakes{0};
    std::atomic<int> m_lateTakes{0};
    mutable std::mutex m_mutex;
    BeepDetector m_detector;
    // When the last sample taken is heard.
    std::int64_t m_heardUntil = 0;
    std::thread m_reader;
};

} // namespace VornTest
