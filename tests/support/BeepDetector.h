#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace VornTest {

// A stretch of sound that fell silent: when it began (steady-clock
// nanoseconds) and how long it lasted.
struct Silence {
    std::int64_t start = 0;
    std::int64_t length = 0;
};

// Hears the beeps of a test film's sound as a device plays it: short 1 kHz
// beeps over a quiet 250 Hz tone, at 48000 samples a second of the film.
// Tells when each beep began and where the sound fell silent. A beep's
// start is found to about a millisecond: the 1 kHz part is measured over a
// window of four of its periods (one period of the tone, which then adds
// nothing to it), moved on a millisecond at a time.
class BeepDetector {
public:
    // Takes the next samples of one channel: the first was heard at
    // `firstHeard`, each next one `sampleSpacing` nanoseconds later.
    void take(const std::int16_t* samples, std::size_t count, std::size_t stride, std::int64_t firstHeard,
              double sampleSpacing);

    const std::vector<std::int64_t>& beeps() const { return m_beeps; }
    // Silences of at least `shortest` nanoseconds, the one still running
    // included.
    std::vector<Silence> silences(std::int64_t shortest) const;

private:
    static constexpr std::size_t window = 192;
    static constexpr std::size_t hop = 48;

    void measure();

    std::int16_t m_recent[window] = {};
    std::int64_t m_recentHeard[window] = {};
    std::size_t m_next = 0;
    std::size_t m_taken = 0;
    bool m_inBeep = false;
    std::vector<std::int64_t> m_beeps;
    std::vector<Silence> m_silences;
    // The silence running now: when it began, and when the last quiet
    // sample was heard; -1 while the sound is heard.
    std::int64_t m_quietSince = -1;
    std::int64_t m_lastQuiet = 0;
};

} // namespace VornTest
