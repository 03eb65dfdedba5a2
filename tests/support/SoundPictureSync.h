#pragma once

#include "support/BeepDetector.h"

#include <cstdint>
#include <string>
#include <vector>

namespace VornTest {

// A picture of the numbered film seen on the screen: when (steady-clock
// nanoseconds) and which.
struct PictureSeen {
    std::int64_t at = 0;
    int frame = 0;
};

// How the numbered film's sound kept with its picture: the sound's time
// minus the picture's for each beep heard, matched to the whole second of
// the film it belongs to.
struct SoundPictureSync {
    struct Offset {
        int second = 0;
        double milliseconds = 0;
    };
    std::vector<Offset> offsets;
    // Where consecutive beeps' offsets differ by more than a jitter of the
    // measurement, a beep came twice or one was not heard: what happened,
    // at which second.
    std::vector<std::string> jumps;
    // Silences between the first beep heard and the last.
    std::vector<Silence> gaps;
    // The offsets' change per minute of each unbroken stretch of ten beeps
    // or more.
    std::vector<double> driftPerMinute;
    // When the first beep was heard.
    std::int64_t firstBeep = 0;

    // Matches the beeps to the pictures seen; silences are those heard.
    static SoundPictureSync measure(const std::vector<std::int64_t>& beeps, const std::vector<PictureSeen>& pictures,
                                    const std::vector<Silence>& silences);

    double least() const;
    double most() const;
    // The first beep's offset.
    double start() const;
    // The figures in a line: start, drift, least and most, jumps, gaps.
    std::string describe() const;
};

} // namespace VornTest
