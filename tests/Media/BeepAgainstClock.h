#pragma once

#include "support/ClockedSoundDevice.h"

#include <gst/gst.h>

#include <functional>
#include <string>
#include <vector>

namespace VornTest {

// A quiet 250 Hz tone with one 50 ms 1 kHz beep, played through the card by
// an audio sink on the sink's own clock.
struct BeepingStream {
    GstClockTime length = 2 * GST_SECOND;
    GstClockTime beepAt = GST_SECOND;
    // The sound is handed to the pipeline in buffers this long.
    GstClockTime bufferLength = 2 * GST_SECOND;
    // What stands between the source and the card: "sink" names the sink,
    // "source" the appsrc it follows.
    std::string pipeline =
        "appsrc name=source format=time ! audio/x-raw,format=S16LE,rate=48000,channels=2,layout=interleaved "
        "! pulsesink name=sink device=card";
    // Called with the sink before the pipeline plays.
    std::function<void(GstElement* sink)> prepareSink;
};

// How much later (milliseconds) the card heard the stream's beep than the
// sink's clock placed it; NaN, with a failure added, when the stream did not
// play to its end or its beep was not heard once.
double beepHeardLateMs(const ClockedSoundDevice& card, const BeepingStream& stream);

// How late the card heard the beep of several streams played one after
// another. On a busy machine a stream's clock now and then strays by tens
// of milliseconds for a while: their median tells where the card hears
// what the clock places.
struct BeepsHeard {
    std::vector<double> lateMs;

    double medianMs() const;
    // The figures, for a failure's message.
    std::string told() const;
};

// Empty, with a failure added, when one of the streams was not heard.
BeepsHeard beepsHeardLate(const ClockedSoundDevice& card, const BeepingStream& stream, int streams);

} // namespace VornTest
