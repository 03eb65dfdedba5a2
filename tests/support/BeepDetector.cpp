#include "support/BeepDetector.h"

#include <cmath>
#include <cstdlib>

namespace VornTest {

namespace {

// The beep's part of the window: a beep of half the full scale measures
// about 16000 once it fills the window; its start is where the window is
// about a fifth full. It has ended once the part falls far below that.
constexpr double beepAbove = 3000;
constexpr double beepEndsBelow = 1000;
// A sample this close to zero is quiet; the tone's own passes through zero
// last far less than a millisecond.
constexpr int quietBelow = 100;
constexpr double pi = 3.14159265358979323846;

} // namespace

void BeepDetector::take(const std::int16_t* samples, std::size_t count, std::size_t stride,
                        std::int64_t firstHeard, double sampleSpacing)
{
    for (std::size_t i = 0; i < count; ++i) {
        const std::int16_t sample = samples[i * stride];
        const std::int64_t heard = firstHeard + std::llround(sampleSpacing * double(i));
        if (std::abs(int(sample)) < quietBelow) {
            if (m_quietSince < 0)
                m_quietSince = heard;
            m_lastQuiet = heard;
        } else if (m_quietSince >= 0) {
            m_silences.push_back({m_quietSince, m_lastQuiet - m_quietSince});
            m_quietSince = -1;
        }
        m_recent[m_next] = sample;
        m_recentHeard[m_next] = heard;
        m_next = (m_next + 1) % window;
        if (++m_taken >= window && m_taken % hop == 0)
            measure();
    }
}

void BeepDetector::measure()
{
    // The window's 1 kHz part: four periods in 192 samples.
    double real = 0;
    double imaginary = 0;
    for (std::size_t n = 0; n < window; ++n) {
        const double sample = m_recent[(m_next + n) % window];
        const double phase = 2 * pi * 4 * double(n) / double(window);
        real += sample * std::cos(phase);
        imaginary += sample * std::sin(phase);
    }
    const double part = 2 * std::sqrt(real * real + imaginary * imaginary) / double(window);
    if (!m_inBeep && part > beepAbove) {
        m_inBeep = true;
        // The beep began about when the window's newest fifth began.
        m_beeps.push_back(m_recentHeard[(m_next + window * 4 / 5) % window]);
    } else if (m_inBeep && part < beepEndsBelow) {
        m_inBeep = false;
    }
}

std::vector<Silence> BeepDetector::silences(std::int64_t shortest) const
{
    std::vector<Silence> found;
    for (const Silence& silence : m_silences)
        if (silence.length >= shortest)
            found.push_back(silence);
    if (m_quietSince >= 0 && m_lastQuiet - m_quietSince >= shortest)
        found.push_back({m_quietSince, m_lastQuiet - m_quietSince});
    return found;
}

} // namespace VornTest
