// The test's sound card hears a sample when the audio sink's clock says it
// is played: a beep of the numbered film's sound at a known time of the
// pipeline, played by PulseAudio's sink through the card on the sink's own
// clock. Sound against picture is judged by the card's times, so a bias of
// the card's is a bias of every figure measured with it.

#include "support/ClockedSoundDevice.h"
#include "support/Polling.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <time.h>

namespace {

constexpr int rate = 48000;
constexpr int channels = 2;
// The stream's length; its beep sounds at one second.
constexpr GstClockTime streamLength = 2 * GST_SECOND;
constexpr GstClockTime beepAt = GST_SECOND;
// The server counts the card's period (10 ms) played once the card took it
// from the FIFO, up to a period after the card began to play it; the beep
// is found to about a millisecond and the clock read to a few. A beep heard
// within that of the clock's time is where the clock put it: the FIFO's
// atomic write (about 21 ms) lies well outside.
constexpr double earliestMs = -15;
constexpr double latestMs = 5;
// The sink's clock against the steady clock is taken from its readings
// this close to the beep: its time is smoothed as it goes, and strays by
// milliseconds over seconds.
constexpr GstClockTime nearBeep = GST_SECOND / 4;
constexpr int streams = 5;
const double notHeard = std::nan("");

std::int64_t steadyNow()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The numbered film's sound: a quiet 250 Hz tone with a 50 ms 1 kHz beep.
GstBuffer* beepingSound()
{
    const int frames = int(streamLength / GST_SECOND) * rate;
    const int beepFrom = int(beepAt / GST_SECOND) * rate;
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, gsize(frames * channels * 2), nullptr);
    GstMapInfo map;
    gst_buffer_map(buffer, &map, GST_MAP_WRITE);
    auto* samples = reinterpret_cast<std::int16_t*>(map.data);
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        const bool beep = i >= beepFrom && i < beepFrom + rate / 20;
        const double value = 0.1 * std::sin(2 * M_PI * 250 * t) + (beep ? 0.5 * std::sin(2 * M_PI * 1000 * t) : 0);
        for (int c = 0; c < channels; ++c)
            samples[i * channels + c] = std::int16_t(std::lround(value * 32767));
    }
    gst_buffer_unmap(buffer, &map);
    GST_BUFFER_PTS(buffer) = 0;
    GST_BUFFER_DURATION(buffer) = streamLength;
    return buffer;
}

// Where the sink's clock stood against the steady clock at one moment.
struct ClockReading {
    std::int64_t steady = 0;
    GstClockTime clock = 0;
};

// Plays the beeping stream through the card on the sink's clock: how much
// later (milliseconds) the card heard the beep than the clock placed it.
double heardLateMs(const VornTest::ClockedSoundDevice& card)
{
    const std::size_t beepsBefore = card.beeps().size();
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(
        "appsrc name=source format=time ! audio/x-raw,format=S16LE,rate=48000,channels=2,layout=interleaved "
        "! pulsesink name=sink device=card",
        &error);
    if (!pipeline) {
        ADD_FAILURE() << (error ? error->message : "no pipeline");
        return notHeard;
    }
    GstElement* source = gst_bin_get_by_name(GST_BIN(pipeline), "source");
    GstFlowReturn pushed = GST_FLOW_ERROR;
    GstBuffer* sound = beepingSound();
    g_signal_emit_by_name(source, "push-buffer", sound, &pushed);
    gst_buffer_unref(sound);
    g_signal_emit_by_name(source, "end-of-stream", &pushed);
    gst_object_unref(source);

    // The clock the pipeline chose, read beside the steady clock until the
    // stream has played.
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    std::vector<ClockReading> readings;
    GstClock* clock = nullptr;
    bool ended = false;
    const std::int64_t deadline = steadyNow() + std::int64_t(streamLength) +
                                  std::int64_t(VornTest::machineWaitSeconds()) * std::int64_t(GST_SECOND);
    while (!ended && steadyNow() < deadline) {
        GstMessage* message = gst_bus_timed_pop_filtered(bus, 20 * GST_MSECOND,
                                                         GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        if (message) {
            ended = true;
            EXPECT_EQ(GST_MESSAGE_EOS, GST_MESSAGE_TYPE(message)) << "the stream failed";
            gst_message_unref(message);
        }
        GstState state = GST_STATE_NULL;
        gst_element_get_state(pipeline, &state, nullptr, 0);
        if (state != GST_STATE_PLAYING)
            continue;
        if (!clock)
            clock = gst_element_get_clock(pipeline);
        const std::int64_t before = steadyNow();
        const GstClockTime time = gst_clock_get_time(clock);
        const std::int64_t after = steadyNow();
        readings.push_back({before + (after - before) / 2, time});
    }
    const GstClockTime base = gst_element_get_base_time(pipeline);
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    GstClock* sinkClock = gst_element_provide_clock(sink);
    EXPECT_TRUE(clock && clock == sinkClock) << "the pipeline did not run on the sink's clock";
    if (sinkClock)
        gst_object_unref(sinkClock);
    if (clock)
        gst_object_unref(clock);
    gst_object_unref(sink);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    if (!ended) {
        ADD_FAILURE() << "the stream did not come to its end";
        return notHeard;
    }

    const GstClockTime placed = base + beepAt;
    std::vector<std::int64_t> steadyOfClock;
    for (const ClockReading& reading : readings)
        if (reading.clock + nearBeep >= placed && reading.clock <= placed + nearBeep)
            steadyOfClock.push_back(reading.steady - std::int64_t(reading.clock));
    if (steadyOfClock.empty()) {
        ADD_FAILURE() << "the clock was not read around the beep";
        return notHeard;
    }
    std::nth_element(steadyOfClock.begin(), steadyOfClock.begin() + steadyOfClock.size() / 2, steadyOfClock.end());
    // The card has heard the stream to its end.
    const std::vector<std::int64_t> beeps = card.beeps();
    if (beeps.size() != beepsBefore + 1) {
        ADD_FAILURE() << beeps.size() - beepsBefore << " beeps heard of one";
        return notHeard;
    }
    return double(beeps.back() - steadyOfClock[steadyOfClock.size() / 2] - std::int64_t(placed)) / 1e6;
}

} // namespace

TEST(ClockedSoundDevice, HearsASampleWhenTheSinksClockPlaysIt)
{
    gst_init(nullptr, nullptr);
    VornTest::ClockedSoundDevice card(0);
    if (!card.running())
        GTEST_SKIP() << "PulseAudio's server or pacat is not installed";
    // The sink's clock is smoothed from the server's timing as it goes, and
    // on a busy machine a stream's clock now and then strays by tens of
    // milliseconds for a while: the median of several streams tells where
    // the card hears what the clock places.
    std::vector<double> late;
    for (int stream = 0; stream < streams; ++stream) {
        late.push_back(heardLateMs(card));
        if (std::isnan(late.back()))
            return;
    }
    std::string told;
    for (const double ms : late)
        told += " " + std::to_string(ms);
    std::nth_element(late.begin(), late.begin() + streams / 2, late.end());
    const double median = late[streams / 2];
    EXPECT_LE(earliestMs, median) << "heard late by (ms)" << told;
    EXPECT_GE(latestMs, median) << "heard late by (ms)" << told;
}
