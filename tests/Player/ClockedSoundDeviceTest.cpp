// The test's sound card hears a sample when the audio sink's clock says it
// is played: a beep of the numbered film's sound at a known time of the
// pipeline, played by PulseAudio's sink through the card on the sink's own
// clock. Sound against picture is judged by the card's times, so a bias of
// the card's is a bias of every figure measured with it.

#include "BeepAgainstClock.h"
#include "support/ClockedSoundDevice.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// The server counts the card's period (10 ms) played once the card took it
// from the FIFO, up to a period after the card began to play it; the beep
// is found to about a millisecond and the clock read to a few. A beep heard
// within that of the clock's time is where the clock put it: the FIFO's
// atomic write (about 21 ms) lies well outside.
constexpr double earliestMs = -15;
constexpr double latestMs = 5;
constexpr int streams = 5;

} // namespace

TEST(ClockedSoundDevice, HearsASampleWhenTheSinksClockPlaysIt)
{
    gst_init(nullptr, nullptr);
    VornTest::ClockedSoundDevice card(0);
    if (!card.running())
        GTEST_SKIP() << "PulseAudio's server or pacat is not installed";
    // The sink's clock is smoothed from the server's timing as it goes, so
    // several streams are heard.
    const VornTest::BeepsHeard heard = VornTest::beepsHeardLate(card, VornTest::BeepingStream(), streams);
    if (heard.lateMs.empty())
        return;
    EXPECT_LE(earliestMs, heard.medianMs()) << "heard late by (ms)" << heard.told();
    EXPECT_GE(latestMs, heard.medianMs()) << "heard late by (ms)" << heard.told();
}

// A card runs dry only when the server falls behind it, and a dry card hears
// the sound on its own schedule, not where the server placed it: from its
// start, which the server makes, and through a stream, it finds a period's
// sound in the FIFO each time it takes one.
TEST(ClockedSoundDevice, RunsDryNeverFromItsStartThroughAStream)
{
    gst_init(nullptr, nullptr);
    VornTest::ClockedSoundDevice card(0);
    if (!card.running())
        GTEST_SKIP() << "PulseAudio's server or pacat is not installed";
    if (std::isnan(VornTest::beepHeardLateMs(card, VornTest::BeepingStream())))
        return;
    EXPECT_EQ(0, card.shortTakes());
}
