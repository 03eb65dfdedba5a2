// The times a sound device's clock gives an audio sink as it starts playing:
// stale or absurd readings give way to the time the device has run, a
// device held while it runs is counted on until it plays again, and readings
// from several threads at once keep the device's run going forward; and a new
// stream's sound is heard where the guarded clock places it, however long
// its first buffer takes to fill.

#include "Platform/Media/SoundClockGuard.h"

#include "BeepAgainstClock.h"
#include "support/ClockedSoundDevice.h"
#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <vector>

namespace {

const GstClockTime none = GST_CLOCK_TIME_NONE;
// What a sound server's clock read once, about 555 years ahead.
const GstClockTime centuriesAhead = 17507014593665007616ull;

struct Step {
    enum Kind { StreamMade, Started, Stopped, Read, Stands } kind;
    long atMs;
    GstClockTime readingMs = none;
    GstClockTime expectedMs = none;
    bool playsAgain = false;
    // Stands: read every readInterval up to here, each reading taken.
    long untilMs = 0;
};

// How often a playing pipeline reads its clock, at the least.
const long readInterval = 100;

Step made(long at) { return {Step::StreamMade, at}; }
Step started(long at) { return {Step::Started, at}; }
Step stopped(long at) { return {Step::Stopped, at}; }
Step read(long at, GstClockTime reading, GstClockTime expected) { return {Step::Read, at, reading, expected}; }
// The device plays again after a hold: the clock is to go on from its last
// time.
Step playsAgain(long at, GstClockTime reading)
{
    return {Step::Read, at, reading, reading, true};
}
Step stands(long from, long to, GstClockTime reading) { return {Step::Stands, from, reading, reading, false, to}; }

GstClockTime nanoseconds(GstClockTime ms)
{
    return ms == none || ms == centuriesAhead ? ms : ms * GST_MSECOND;
}

struct GuardCase {
    const char* description;
    std::vector<Step> steps;
};

class SoundClockGuardTest : public ::testing::TestWithParam<GuardCase> {};

TEST_P(SoundClockGuardTest, GivesTheTimeTheDeviceHasPlayed)
{
    Platform::SoundClockGuard guard;
    for (const Step& step : GetParam().steps) {
        const GstClockTime at = GstClockTime(step.atMs) * GST_MSECOND;
        switch (step.kind) {
        case Step::StreamMade:
            guard.restarted(at);
            break;
        case Step::Started:
            guard.started(at);
            break;
        case Step::Stopped:
            guard.stopped(at);
            break;
        case Step::Read: {
            const auto time = guard.deviceTime(nanoseconds(step.readingMs), at);
            EXPECT_EQ(nanoseconds(step.expectedMs), time.time) << "read at " << step.atMs << " ms";
            EXPECT_EQ(step.playsAgain, time.playsAgainAfterHold) << "read at " << step.atMs << " ms";
            break;
        }
        case Step::Stands:
            for (long ms = step.atMs; ms <= step.untilMs; ms += readInterval)
                EXPECT_EQ(nanoseconds(step.readingMs),
                          guard.deviceTime(nanoseconds(step.readingMs), GstClockTime(ms) * GST_MSECOND).time)
                    << "read at " << ms << " ms";
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Readings, SoundClockGuardTest,
    ::testing::Values(
        GuardCase{"the first reading of a new stream within its life is taken",
                  {made(0), read(400, 400, 400)}},
        GuardCase{"a reading of a new stream beyond its life is what it has played",
                  {made(0), read(300, centuriesAhead, 0)}},
        GuardCase{"a new stream without a reading gives none",
                  {made(0), read(100, none, none)}},
        GuardCase{"a reading that follows on by the time played is taken",
                  {made(0), read(500, 100, 100), started(500), stopped(1800), read(1810, 1450, 1450)}},
        GuardCase{"a reading stale by the time played since the last is replaced",
                  {made(0), read(1000, 78, 78), started(1000), stopped(2350), read(2360, 78, 1428)}},
        GuardCase{"a reading centuries ahead is replaced",
                  {made(0), read(500, 100, 100), started(500), stopped(1800), read(1810, centuriesAhead, 1400)}},
        GuardCase{"a missing reading is what the device has played",
                  {made(0), read(0, 0, 0), started(0), stopped(500), read(510, none, 500)}},
        GuardCase{"time paused does not count as played",
                  {made(0), read(0, 0, 0), started(0), stopped(1000), started(5000), stopped(6000),
                   read(6010, 2000, 2000)}},
        GuardCase{"after a replaced reading the next is measured from the last taken",
                  {made(0), read(1000, 78, 78), started(1000), stopped(2350), read(2360, 78, 1428),
                   started(2360), stopped(3000), read(3010, 2068, 2068)}},
        GuardCase{"a reading ahead of the count within the life of its stream is taken",
                  {made(0), read(0, 0, 0), started(0), stopped(1000), read(4000, 3000, 3000)}},
        GuardCase{"two readings behind the count that follow on from each other are taken",
                  {made(0), read(0, 0, 0), started(0), stopped(1000), read(1010, 500, 1000), started(1010),
                   stopped(2010), read(2020, 1510, 1510)}},
        GuardCase{"a new stream begins again",
                  {made(0), read(0, 0, 0), started(0), stopped(5000), made(5100), read(5200, 50, 50)}},
        GuardCase{"a device that starts within the longest start is taken as it stands",
                  {made(0), read(0, 0, 0), started(0), stands(100, 2000, 0), read(2050, 5, 5)}},
        GuardCase{"a device whose time stands while it runs past the longest start is counted on",
                  {made(0), read(0, 0, 0), started(0), read(1000, 1000, 1000), stands(1100, 3000, 1000),
                   read(3100, 1000, 1100), read(3500, 1000, 1500)}},
        GuardCase{"a held device that plays again goes on from its own readings",
                  {made(0), read(0, 0, 0), started(0), read(1000, 1000, 1000), stands(1100, 3000, 1000),
                   read(3500, 1000, 1500), playsAgain(3600, 1010), read(3700, 1110, 1110)}},
        GuardCase{"a held device paused and played again is counted on at once",
                  {made(0), read(0, 0, 0), started(0), read(1000, 1000, 1000), stands(1100, 3000, 1000),
                   read(3100, 1000, 1100), stopped(3200), started(5000), read(5100, 1000, 1300)}},
        GuardCase{"a held device that plays again ahead of the count is followed without setting the clock on",
                  {made(0), read(0, 0, 0), started(0), read(1000, 1000, 1000), stands(1100, 3000, 1000),
                   read(3100, 1000, 1100), read(3200, 1300, 1300)}},
        GuardCase{"a reading whose time was taken before the last one is not a device held",
                  {made(0), read(0, 0, 0), started(0), read(1000, 1000, 1000), read(990, 1000, 1000),
                   read(1100, 1100, 1100)}},
        GuardCase{"time paused does not count as standing",
                  {made(0), read(0, 0, 0), started(0), read(1000, 1000, 1000), stopped(1000), stands(1100, 6000, 1000),
                   started(6000), stands(6100, 7000, 1000), read(7100, 1100, 1100)}}),
    VornTest::DescriptionName());

// A new stream whose sound comes at two and a half times its pace, as a busy
// machine decodes a film's, through PulseAudio's sink with the player's 4 s
// buffer: the sink keeps the server's stream corked until that buffer is
// written, most of a second here.
TEST(SoundClockGuardOnACard, ANewStreamFilledSlowlyIsHeardWhereTheClockPlacesIt)
{
    gst_init(nullptr, nullptr);
    VornTest::ClockedSoundDevice card(0);
    if (!card.running())
        GTEST_SKIP() << "PulseAudio's server or pacat is not installed";
    VornTest::BeepingStream stream;
    stream.length = 3 * GST_SECOND;
    // Early in the stream, while the buffer still fills.
    stream.beepAt = GST_SECOND / 2;
    stream.bufferLength = 10 * GST_MSECOND;
    stream.pipeline = "appsrc name=source format=time ! audio/x-raw,format=S16LE,rate=48000,channels=2,layout=interleaved "
                      "! identity sleep-time=4000 ! pulsesink name=sink device=card buffer-time=4000000";
    stream.prepareSink = &Platform::SoundClockGuard::attach;
    const VornTest::BeepsHeard heard = VornTest::beepsHeardLate(card, stream, 3);
    if (heard.lateMs.empty())
        return;
    std::cout << "the beep was heard late by (ms)" << heard.told() << std::endl;
    // As a person hears it off the lips; the card's own bias is some
    // milliseconds.
    EXPECT_GE(40, std::abs(heard.medianMs())) << "the beep was heard late by (ms)" << heard.told();
}

} // namespace
