/*
 * Plays a generated tone with one beep through a GStreamer pipeline and measures how far the
 * moment the card heard it lies from the moment the sink's clock set for it. The card reports
 * beeps in steady clock time, so the sink's clock is read beside the steady clock during play, and
 * the offset between them converts one to the other. beepHeardLateMs measures one stream, and
 * beepsHeardLate repeats it to gather figures for a median. Failures are added to the running test
 * and yield NaN or an empty result.
 */
#include "BeepAgainstClock.h"

#include "support/Polling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace VornTest {

namespace {

// Rate, channel count and the 16-bit samples written below must agree with the caps in
// BeepingStream::pipeline.
constexpr int rate = 48000;
constexpr int channels = 2;
// The sink's clock against the steady clock is taken from its readings
// this close to the beep: its time is smoothed as it goes, and strays by
// milliseconds over seconds.
constexpr GstClockTime nearBeep = GST_SECOND / 4;
// NaN compares unequal even to itself, so callers must test for it with std::isnan.
const double notHeard = std::nan("");

// Samples are computed from their place in the whole stream, so the tone runs on unbroken from one
// buffer to the next. With beepAt at 1 s, the beep covers frames 48000 to 50399. The caller owns
// the returned buffer.
GstBuffer* beepingSound(const BeepingStream& stream, GstClockTime from, GstClockTime to)
{
    const int first = int(gst_util_uint64_scale(from, rate, GST_SECOND));
    const int end = int(gst_util_uint64_scale(to, rate, GST_SECOND));
    const int beepFrom = int(gst_util_uint64_scale(stream.beepAt, rate, GST_SECOND));
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, gsize((end - first) * channels * 2), nullptr);
    GstMapInfo map;
    gst_buffer_map(buffer, &map, GST_MAP_WRITE);
    auto* samples = reinterpret_cast<std::int16_t*>(map.data);
    for (int i = first; i < end; ++i) {
        const double t = double(i) / rate;
        const bool beep = i >= beepFrom && i < beepFrom + rate / 20;
        // The two amplitudes add up to 0.6 at most, so the sum cannot overflow 16 bits.
        const double value = 0.1 * std::sin(2 * M_PI * 250 * t) + (beep ? 0.5 * std::sin(2 * M_PI * 1000 * t) : 0);
        for (int c = 0; c < channels; ++c)
            samples[(i - first) * channels + c] = std::int16_t(std::lround(value * 32767));
    }
    gst_buffer_unmap(buffer, &map);
    GST_BUFFER_PTS(buffer) = from;
    GST_BUFFER_DURATION(buffer) = to - from;
    return buffer;
}

// Where the sink's clock stood against the steady clock at one moment.
struct ClockReading {
    std::int64_t steady = 0;
    GstClockTime clock = 0;
};

} // namespace

double beepHeardLateMs(const ClockedSoundDevice& card, const BeepingStream& stream)
{
    // The card keeps the beeps of earlier streams, so only the growth of the list belongs to this
    // one.
    const std::size_t beepsBefore = card.beeps().size();
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(stream.pipeline.c_str(), &error);
    if (!pipeline) {
        ADD_FAILURE() << (error ? error->message : "no pipeline");
        return notHeard;
    }
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    if (stream.prepareSink)
        stream.prepareSink(sink);
    GstElement* source = gst_bin_get_by_name(GST_BIN(pipeline), "source");
    // Zero lifts the source's byte limit, as the whole stream is queued before the pipeline plays.
    g_object_set(source, "max-bytes", guint64(0), nullptr);
    GstFlowReturn pushed = GST_FLOW_ERROR;
    // The last buffer is cut at the stream's end: 2 s in buffers of 0.75 s gives two full ones and
    // one of 0.5 s. bufferLength must be above zero for the loop to end.
    for (GstClockTime from = 0; from < stream.length; from += stream.bufferLength) {
        GstBuffer* sound = beepingSound(stream, from, std::min(from + stream.bufferLength, stream.length));
        g_signal_emit_by_name(source, "push-buffer", sound, &pushed);
        // The push-buffer signal takes a reference of its own, unlike the gst_app_src_push_buffer
        // function.
        gst_buffer_unref(sound);
    }
    g_signal_emit_by_name(source, "end-of-stream", &pushed);
    gst_object_unref(source);

    // The clock the pipeline chose, read beside the steady clock until the
    // stream has played.
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    std::vector<ClockReading> readings;
    GstClock* clock = nullptr;
    bool ended = false;
    const std::int64_t deadline = ClockedSoundDevice::now() + std::int64_t(stream.length) +
                                  std::int64_t(machineWaitSeconds()) * std::int64_t(GST_SECOND);
    while (!ended && ClockedSoundDevice::now() < deadline) {
        // The wait of at most 20 ms also paces the clock readings.
        GstMessage* message = gst_bus_timed_pop_filtered(bus, 20 * GST_MSECOND,
                                                         GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        if (message) {
            ended = true;
            EXPECT_EQ(GST_MESSAGE_EOS, GST_MESSAGE_TYPE(message)) << "the stream failed";
            gst_message_unref(message);
        }
        GstState state = GST_STATE_NULL;
        gst_element_get_state(pipeline, &state, nullptr, 0);
        // The pipeline has settled on its clock only once it is playing.
        if (state != GST_STATE_PLAYING)
            continue;
        if (!clock)
            clock = gst_element_get_clock(pipeline);
        // The sink's clock is read between two steady readings and paired with their middle, which
        // halves the error a delay between the calls can cause.
        const std::int64_t before = ClockedSoundDevice::now();
        const GstClockTime time = gst_clock_get_time(clock);
        const std::int64_t after = ClockedSoundDevice::now();
        readings.push_back({before + (after - before) / 2, time});
    }
    const GstClockTime base = gst_element_get_base_time(pipeline);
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

    // The base time is the clock's reading at the stream's zero, so this is the beep's moment on
    // the sink's clock.
    const GstClockTime placed = base + stream.beepAt;
    std::vector<std::int64_t> steadyOfClock;
    for (const ClockReading& reading : readings)
        if (reading.clock + nearBeep >= placed && reading.clock <= placed + nearBeep)
            steadyOfClock.push_back(reading.steady - std::int64_t(reading.clock));
    if (steadyOfClock.empty()) {
        ADD_FAILURE() << "the clock was not read around the beep";
        return notHeard;
    }
    // The median offset keeps a few readings disturbed by scheduling from shifting the result.
    std::nth_element(steadyOfClock.begin(), steadyOfClock.begin() + steadyOfClock.size() / 2, steadyOfClock.end());
    // The card has heard the stream to its end.
    const std::vector<std::int64_t> beeps = card.beeps();
    if (beeps.size() != beepsBefore + 1) {
        ADD_FAILURE() << beeps.size() - beepsBefore << " beeps heard of one";
        return notHeard;
    }
    // Taking the offset from the steady time gives the sink's clock time. A beep heard at 9.012 s
    // with an offset of 3 s and placed at 6 s is 12 ms late; a negative figure means early.
    return double(beeps.back() - steadyOfClock[steadyOfClock.size() / 2] - std::int64_t(placed)) / 1e6;
}

// One failed stream ends the run and discards the earlier figures, so a result is either complete
// or empty.
BeepsHeard beepsHeardLate(const ClockedSoundDevice& card, const BeepingStream& stream, int streams)
{
    BeepsHeard heard;
    for (int played = 0; played < streams; ++played) {
        const double late = beepHeardLateMs(card, stream);
        if (std::isnan(late))
            return {};
        heard.lateMs.push_back(late);
    }
    return heard;
}

// Sorts a copy, so lateMs stays in playing order. There must be at least one figure. For an even
// count the upper of the two middle ones is taken: 3, 12, 15 and 40 give 15.
double BeepsHeard::medianMs() const
{
    std::vector<double> sorted = lateMs;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    return sorted[sorted.size() / 2];
}

std::string BeepsHeard::told() const
{
    std::string figures;
    for (const double ms : lateMs)
        figures += " " + std::to_string(ms);
    return figures;
}

} // namespace VornTest
