#pragma once

#include <gst/gst.h>

#include <mutex>

namespace Platform {

// Gives an audio sink a time of its sound device that agrees with what the
// device has played. As it starts playing, the sink places every later
// sample by one reading of its device's clock. A sound server's clock read
// then, just after a pause or a flush, can be stale by the seconds played
// since it last moved, or hundreds of years ahead; the sink then put its
// sound where the server had already played, or so far ahead that nothing
// was ever heard again. A reading is taken unless it lies beyond the time
// since the device's stream was made, or behind the last one taken by more
// than the time the device has run since (and does not follow on from the
// reading before it either); otherwise the last one taken and that time
// stand for it. A device whose time stands while it runs for longer than any
// device takes to start is held (a sound server whose device does not take
// sound): the time it runs is counted on from where it stood, so that the
// pictures, which wait for the sink's clock, and a film's end go on.
// A new stream's device is not asked its time from the moment the sink may
// play until it has taken the stream's first sound: a sound server tells a
// stream that has never played the time since it was made, and once asked
// never tells less, so that time would run on while the stream waits for
// its first buffer to fill, and the sound would start that much behind its
// pictures.
class SoundClockGuard {
public:
    // The time the sink's clock is to give.
    struct Time {
        GstClockTime time;
        // The device plays again after it was held: its readings go on from
        // where it stood, behind the time counted for it meanwhile, and the
        // clock is to continue from its last time with them.
        bool playsAgainAfterHold;
    };

    // Watches the clock of an audio sink that provides one of the audio
    // clock kind; other elements are left alone.
    static void attach(GstElement* audioSink);
    // A state change posted by an element: one that pauses a guarded sink
    // stops its device.
    static void stateChanged(GstMessage* message);

    // The device starts running (its stream is uncorked) at now.
    void started(GstClockTime now);
    // The device stops running at now.
    void stopped(GstClockTime now);
    // A new device stream, made at now, whose time begins again.
    void restarted(GstClockTime now);
    // Whether the device is yet to take the first sound of a new stream
    // that the sink may play, its read position being `readPosition` (it
    // has taken sound once that differs from where it stood when the sink
    // was first found allowed to play).
    bool awaitsFirstSound(gint readPosition);
    // The last reading the device gave within its stream's life, which
    // stands for it while it is not asked.
    GstClockTime lastReading();
    // The time to take for the device's reading at now (GST_CLOCK_TIME_NONE
    // when the device gave none).
    Time deviceTime(GstClockTime reading, GstClockTime now);

private:
    // A device time and how long the device had run when it was read.
    struct Reading {
        GstClockTime time = GST_CLOCK_TIME_NONE;
        GstClockTime played = 0;
    };

    GstClockTime played(GstClockTime now) const;
    // Whether reading, at played, follows on from earlier.
    static bool followsOn(const Reading& earlier, GstClockTime reading, GstClockTime played);

    std::mutex _mutex;
    GstClockTime _streamMade = 0;
    bool _running = false;
    GstClockTime _runningSince = 0;
    GstClockTime _playedBefore = 0;
    // The last reading taken, and the last one the device gave.
    Reading _taken;
    Reading _lastGiven;
    // How long the device had run when its readings last moved on.
    GstClockTime _lastMoved = 0;
    // The most the device had run at any reading.
    GstClockTime _latestPlayed = 0;
    bool _held = false;
    bool _awaitingFirstSound = false;
    bool _readPositionKnown = false;
    gint _readPositionAtPlay = 0;
};

} // namespace Platform
