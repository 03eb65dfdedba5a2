#include "Platform/Media/SoundClockGuard.h"

#include <gst/audio/gstaudiobasesink.h>
#include <gst/audio/gstaudioclock.h>

#include <algorithm>

namespace Platform {

namespace {

const char* const guardKey = "vorn-sound-clock-guard";
// How far a reading may stray from the time expected of it: a fixed margin
// for the moments a device takes to start and stop, and a share of the time
// run for a device clock that runs a little faster or slower than ours.
const GstClockTime margin = 200 * GST_MSECOND;
const GstClockTime runShare = 100;
// A device's time never runs ahead of the time since its stream was made by
// more than this.
const GstClockTime aheadOfItsLife = 2 * GST_SECOND;
// The longest a device runs before its time moves: the latency a sound
// server asks at most, after which the first sample of a stream started is
// heard.
const GstClockTime longestStart = 2 * GST_SECOND;

GstClockTime monotonicNow()
{
    return GstClockTime(g_get_monotonic_time()) * GST_USECOND;
}

GstClockTime distance(GstClockTime a, GstClockTime b)
{
    return a > b ? a - b : b - a;
}

// What stands in for the sink's clock function: the device's own and the
// guard of its times.
struct GuardedClock {
    SoundClockGuard guard;
    GstAudioClockGetTimeFunc read = nullptr;
    gpointer readData = nullptr;
    GWeakRef sink;
};

void destroyGuardedClock(gpointer data)
{
    auto* guarded = static_cast<GuardedClock*>(data);
    g_weak_ref_clear(&guarded->sink);
    delete guarded;
}

GstClockTime readGuarded(GstClock* clock, gpointer data)
{
    auto* guarded = static_cast<GuardedClock*>(data);
    bool mayPlay = false;
    gint readPosition = 0;
    if (auto* sink = static_cast<GstAudioBaseSink*>(g_weak_ref_get(&guarded->sink))) {
        GstAudioRingBuffer* ring = sink->ringbuffer;
        if (ring && g_atomic_int_get(&ring->may_start)) {
            mayPlay = true;
            readPosition = g_atomic_int_get(&ring->segdone);
        }
        gst_object_unref(sink);
    }
    const GstClockTime reading = mayPlay && guarded->guard.awaitsFirstSound(readPosition)
                                     ? guarded->guard.lastReading()
                                     : guarded->read(clock, guarded->readData);
    const GstClockTime now = monotonicNow();
    const SoundClockGuard::Time time = guarded->guard.deviceTime(reading, now);
    // The clock goes on from the time counted while the device was held, and
    // the sink places its sound by the device's own readings again: the
    // offset of the audio clock is what the sink takes off its times to
    // find the device's.
    if (time.playsAgainAfterHold)
        gst_audio_clock_reset(GST_AUDIO_CLOCK(clock), time.time);
    // The sink reads its device's clock once it may play, as its device
    // starts, or a moment after the rest of a sample cut by the pause
    // started it.
    if (mayPlay)
        guarded->guard.started(now);
    return time.time;
}

GstPadProbeReturn onSinkEvent(GstPad* pad, GstPadProbeInfo* info, gpointer data)
{
    if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) != GST_EVENT_CAPS)
        return GST_PAD_PROBE_OK;
    // The sink makes a new device stream for caps other than those it has.
    GstCaps* caps = nullptr;
    gst_event_parse_caps(GST_PAD_PROBE_INFO_EVENT(info), &caps);
    GstCaps* current = gst_pad_get_current_caps(pad);
    if (!current || !gst_caps_is_equal(current, caps))
        static_cast<GuardedClock*>(data)->guard.restarted(monotonicNow());
    if (current)
        gst_caps_unref(current);
    return GST_PAD_PROBE_OK;
}

} // namespace

void SoundClockGuard::attach(GstElement* audioSink)
{
    if (!GST_IS_AUDIO_BASE_SINK(audioSink))
        return;
    GstClock* clock = GST_AUDIO_BASE_SINK(audioSink)->provided_clock;
    if (!clock || !GST_IS_AUDIO_CLOCK(clock) || g_object_get_data(G_OBJECT(clock), guardKey))
        return;
    GstAudioClock* audioClock = GST_AUDIO_CLOCK(clock);
    auto* guarded = new GuardedClock;
    guarded->read = audioClock->func;
    guarded->readData = audioClock->user_data;
    g_weak_ref_init(&guarded->sink, audioSink);
    // The clock owns the guard, as it outlives every call of its function;
    // the sink only points to it for its state changes.
    g_object_set_data_full(G_OBJECT(clock), guardKey, guarded, &destroyGuardedClock);
    g_object_set_data(G_OBJECT(audioSink), guardKey, &guarded->guard);
    // Swapped as the sink joins the pipeline, before anything reads it.
    audioClock->func = &readGuarded;
    audioClock->user_data = guarded;
    GstPad* pad = gst_element_get_static_pad(audioSink, "sink");
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, &onSinkEvent, guarded, nullptr);
    gst_object_unref(pad);
}

void SoundClockGuard::stateChanged(GstMessage* message)
{
    GstState newState = GST_STATE_VOID_PENDING;
    gst_message_parse_state_changed(message, nullptr, &newState, nullptr);
    GstObject* source = GST_MESSAGE_SRC(message);
    if (newState > GST_STATE_PAUSED || !GST_IS_AUDIO_BASE_SINK(source))
        return;
    // A sink paused stops its device; one that loses its state to a flush
    // leaves it running.
    GstAudioRingBuffer* ring = GST_AUDIO_BASE_SINK(source)->ringbuffer;
    if (ring && g_atomic_int_get(&ring->state) == GST_AUDIO_RING_BUFFER_STATE_STARTED)
        return;
    if (auto* guard = static_cast<SoundClockGuard*>(g_object_get_data(G_OBJECT(source), guardKey)))
        guard->stopped(monotonicNow());
}

void SoundClockGuard::started(GstClockTime now)
{
    std::lock_guard<std::mutex> lock(_mutex);
    if (_running)
        return;
    _running = true;
    _runningSince = now;
}

void SoundClockGuard::stopped(GstClockTime now)
{
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_running)
        return;
    _running = false;
    _playedBefore += now - _runningSince;
}

void SoundClockGuard::restarted(GstClockTime now)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _streamMade = now;
    _running = false;
    _playedBefore = 0;
    _taken = Reading();
    _lastGiven = Reading();
    _lastMoved = 0;
    _latestPlayed = 0;
    _held = false;
    _awaitingFirstSound = true;
    _readPositionKnown = false;
}

bool SoundClockGuard::awaitsFirstSound(gint readPosition)
{
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_awaitingFirstSound)
        return false;
    if (!_readPositionKnown) {
        _readPositionKnown = true;
        _readPositionAtPlay = readPosition;
    }
    _awaitingFirstSound = readPosition == _readPositionAtPlay;
    return _awaitingFirstSound;
}

GstClockTime SoundClockGuard::lastReading()
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _lastGiven.time;
}

GstClockTime SoundClockGuard::played(GstClockTime now) const
{
    return _playedBefore + (_running && now > _runningSince ? now - _runningSince : 0);
}

bool SoundClockGuard::followsOn(const Reading& earlier, GstClockTime reading, GstClockTime played)
{
    if (earlier.time == GST_CLOCK_TIME_NONE)
        return false;
    const GstClockTime run = played - earlier.played;
    return distance(reading, earlier.time + run) <= margin + run / runShare;
}

SoundClockGuard::Time SoundClockGuard::deviceTime(GstClockTime reading, GstClockTime now)
{
    std::lock_guard<std::mutex> lock(_mutex);
    // The clock is read on several threads, each with the time it took just
    // before: one that comes in after a later one must not find the device
    // run backwards, which would count it held for ages.
    const GstClockTime playedNow = std::max(played(now), _latestPlayed);
    _latestPlayed = playedNow;
    const GstClockTime life = now > _streamMade ? now - _streamMade : 0;
    const bool plausible = reading != GST_CLOCK_TIME_NONE && reading <= life + aheadOfItsLife;
    const Reading given = _lastGiven;
    const bool moved = plausible && (given.time == GST_CLOCK_TIME_NONE || reading > given.time);
    if (moved)
        _lastMoved = playedNow;
    if (plausible)
        _lastGiven = Reading{reading, playedNow};
    if (_taken.time == GST_CLOCK_TIME_NONE) {
        // A new stream's first reading is taken as it is, within its life.
        if (plausible)
            _taken = Reading{reading, playedNow};
        return {plausible || reading == GST_CLOCK_TIME_NONE ? reading : playedNow, false};
    }
    const GstClockTime run = playedNow - _taken.played;
    const GstClockTime expected = _taken.time + run;
    // A device that runs without its time moving for longer than any takes
    // to start is held, and its time is counted on until it plays again.
    if (_held || (!moved && _running && playedNow - _lastMoved > longestStart)) {
        _held = !moved;
        if (_held)
            return {expected, false};
        // Only a device back behind the count sets the clock on from it: one
        // ahead is simply followed, and the sink's offset must never turn
        // negative, or it takes every sample for late.
        _taken = Reading{reading, playedNow};
        return {reading, reading < expected};
    }
    // Ahead of the time counted, a reading within the stream's life is the
    // device's own word: the count misses the moments a device takes to
    // start. Behind it, a reading is stale, unless it follows on from the
    // reading before.
    if (plausible && (reading + margin + run / runShare >= expected || followsOn(given, reading, playedNow))) {
        _taken = Reading{reading, playedNow};
        return {reading, false};
    }
    return {expected, false};
}

} // namespace Platform
