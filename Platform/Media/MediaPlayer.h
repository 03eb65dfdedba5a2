#pragma once

#include "Platform/Media/FlushMarks.h"
#include "Platform/Media/OverlayPicture.h"
#include "Platform/Media/PictureScaler.h"
#include "Platform/Media/PipelineHandOver.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

typedef struct _GstElement GstElement;
typedef struct _GstBus GstBus;
typedef struct _GstMessage GstMessage;

namespace Platform {

// What the player reports. Every call comes from the GLib main context that
// the toolkit's event loop runs (the bus watch), or from the caller's own
// call into the player, never from a streaming thread.
class MediaPlayerListener {
public:
    virtual ~MediaPlayerListener() = default;
    // The loaded location is ready to play: its video size in display
    // pixels (the pixel aspect applied; 0 × 0 without video).
    virtual void mediaReady(int width, int height) = 0;
    // Playing or not, as the user sees it: each change once. Buffering
    // pauses and resumes are not reported here.
    virtual void mediaPlayingChanged(bool playing) = 0;
    // A stall of the stream: below 100 the player holds the picture until
    // it reports 100 again.
    virtual void mediaBuffering(int percent) = 0;
    // The end of the stream was reached.
    virtual void mediaEnded() = 0;
    // The location cannot be played, or playing it failed; the player has
    // stopped. The detail is GStreamer's own description.
    virtual void mediaFailed(const std::string& detail) = 0;
};

// The sinks a player draws and sounds through, as GStreamer pipeline
// descriptions ("xvimagesink", "appsink name=frames sync=true").
struct MediaOutput {
    // Empty: the first of the desktop's sinks that opens (xvimagesink,
    // glimagesink, ximagesink); the player scales the picture for a sink
    // that cannot.
    std::string videoSink;
    // Empty: autoaudiosink.
    std::string audioSink;
};

// One playbin pipeline that plays a location at a time and draws its video
// into a native window through the video-overlay interface. Its bus is
// watched on the default GLib main context, so it needs the toolkit's event
// loop (or any loop over that context) and no thread of its own. All calls
// on the main thread.
class MediaPlayer {
public:
    // Throws std::runtime_error when GStreamer or its playbin is missing.
    MediaPlayer(MediaPlayerListener& listener, const MediaOutput& output);
    ~MediaPlayer();
    MediaPlayer(const MediaPlayer&) = delete;
    MediaPlayer& operator=(const MediaPlayer&) = delete;

    // The native window (an X11 window id) the video is drawn into; 0 lets
    // the sink decide.
    void setWindowHandle(std::uintptr_t handle);
    // Redraws the last picture.
    void expose();
    // The window now has this size (device pixels): the picture is fitted
    // into it and drawn anew at once, also while paused or at the end.
    void fitInto(int width, int height);
    // Puts the overlay stage, where setOverlay's picture is composed into
    // every frame, right in front of the video sink, behind the queue that
    // playbin keeps before its sink: a picture composed before that queue
    // would show only after the frames already waiting in it. Before the
    // first load only.
    void enableOverlay();
    // The picture composed into the video from now on (an empty one shows
    // nothing). A held still picture is drawn again with it.
    void setOverlay(const OverlayPicture& picture);

    // Starts loading a URI; what follows is reported to the listener.
    void load(const std::string& uri);
    // Ends the current location; nothing is reported any more for it.
    void unload();
    // Stops playing and rewinds: the location stays loaded, its duration
    // known, and play() starts it again from the beginning without a
    // second mediaReady.
    void stop();
    bool isLoaded() const { return _loaded; }
    bool isReady() const { return _ready; }

    // Plays on; at the end of the location, play starts it again from the
    // beginning.
    void play();
    void pause();
    bool isPlaying() const { return _playing; }
    // The end was reached, or a seek to it runs, and nothing was sought
    // since.
    bool hasEnded() const { return _ended || _seekingToTheEnd; }

    // Seeks to the millisecond exactly; until the seek is done the position
    // reports its target. A seek to the end or past it shows the last
    // picture and ends the movie there: play() then starts it again.
    void seek(std::int64_t milliseconds);
    std::int64_t position() const;
    // 0 while unknown.
    std::int64_t duration() const;

    // What the pipeline plays at.
    double volume() const;
    // Kept by the player for every location it loads: a sink that brings a
    // volume of its own is made anew with each location.
    void setVolume(double volume);
    // 0 pauses; any other rate plays at that speed.
    void setRate(double rate);
    double rate() const { return _rate; }

    // Audible tracks in the order of the location's streams.
    int audioTrackCount() const;
    // Selects track n; false (nothing done) with fewer than two tracks or n
    // outside them. Chosen while paused, the track is switched to as playing
    // resumes.
    bool setAudioTrack(int n);
    int currentAudioTrack() const;

    // The pipeline, for tests that read frames from an appsink they named.
    GstElement* pipeline() const { return _playbin; }

private:
    static int onBusMessage(GstBus* bus, GstMessage* message, void* self);
    static int onSyncMessage(GstBus* bus, GstMessage* message, void* self);
    static void onOverlayDraw(GstElement* overlay, void* cairo, std::uint64_t timestamp, std::uint64_t duration,
                              void* self);
    static void onOverlayCaps(GstElement* overlay, void* caps, void* self);
    static void onElementAdded(GstElement* bin, GstElement* subBin, GstElement* element, void* unused);

    void handleMessage(GstMessage* message);
    void handleStateReached();
    void handleBuffering(int percent);
    void handleEnd();
    // While playing: the movie whose time is up and whose streams have
    // reached its end has ended, whether or not every sink has told so.
    void watchForTheEnd(bool playing);
    static int onEndWatch(void* self);
    void checkTimeUp();
    // Where the streams stand as they end (milliseconds): the sooner of the
    // sinks' position and the time played by the clock.
    std::int64_t streamsReached() const;
    // Where the streams stand by the pipeline's clock (milliseconds): the
    // time played since the last flush, from where it went; -1 without a
    // clock.
    std::int64_t playedByClock() const;
    void finish();
    void forgetPosition();
    // The held last picture of a movie whose streams ended before its
    // duration: a clock of its own stands for the position.
    std::int64_t heldPosition() const;
    void scheduleHeldEnd();
    static int onHeldEnd(void* self);
    void stopHolding();
    void restartHeldClock();
    void handleError(GstMessage* message);
    void setPlayingReported(bool playing);
    void applyTargetState();
    // Switches to the track chosen meanwhile once the pipeline stands
    // playing; until then the choice waits.
    void switchPendingAudioTrack();
    // Whether the pipeline has reached the state with no change pending.
    bool stands(GstState state) const;
    void doSeek(std::int64_t milliseconds, bool pauseFirst = true);
    void redrawStill();
    // A flushing, accurate seek to the stream time at the rate in force,
    // marked on the bus so that its end is told from older messages;
    // false when the pipeline refused it. pauseFirst: a playing pipeline
    // is paused for the flush and plays on once it has reached its state.
    bool flushTo(gint64 streamTime, bool pauseFirst = true);
    // The stream time (nanoseconds) of the picture the video sink shows;
    // -1 without one.
    std::int64_t shownPictureTime() const;
    void readVideoSize(int& width, int& height) const;
    void applyRenderArea(GstElement* sink) const;
    GstElement* createOverlayStage();
    GstElement* createVideoSink(const MediaOutput& output);

    MediaPlayerListener& _listener;
    PipelineHandOver _handOver;
    // Only for a sink that draws frames at their own size.
    std::unique_ptr<PictureScaler> _scaler;
    GstElement* _playbin = nullptr;
    GstBus* _bus = nullptr;
    unsigned _watch = 0;
    std::atomic<std::uintptr_t> _windowHandle{0};
    // The sink that draws into the window, from its first request for it.
    // Kept for every later location: playbin keeps its sink, and the sink
    // its window, so the request does not come again (a DVD's title after
    // its menu would never be redrawn on an expose).
    std::atomic<GstElement*> _overlaySink{nullptr};
    // The window's size as last told; 0 × 0 while unknown.
    std::atomic<int> _windowWidth{0};
    std::atomic<int> _windowHeight{0};

    bool _overlayEnabled = false;
    bool _loaded = false;
    bool _ready = false;
    bool _announced = false;            // mediaReady was reported for the location
    std::int64_t _stoppedDuration = 0;  // what duration() says while stopped
    bool _wantPlaying = false;  // the user's choice
    bool _playing = false;      // what was reported
    bool _buffering = false;
    int _bufferPercent = 100;
    bool _seeking = false;
    bool _seekingToTheEnd = false;  // the movie ends when the seek is done
    bool _redrawing = false;        // a standing picture is decoded again
    bool _flushing = false;         // a flushing seek has not reached its state yet
    std::int64_t _redrawnPosition = 0;
    std::int64_t _seekTarget = 0;
    std::int64_t _flushedTo = 0;    // where the last flushing seek went
    FlushMarks _flushMarks;
    std::int64_t _pendingSeek = -1;
    double _rate = 1.0;
    double _volume = 1.0;
    int _pendingAudioTrack = -1; // chosen while paused

    bool _ended = false;        // the end was reached and nothing sought since
    // The stream time (nanoseconds) of the last picture at the end or of
    // the held one, which a new size or overlay decodes again; -1 without
    // one.
    std::int64_t _endPicture = -1;
    bool _holding = false;
    std::int64_t _heldPosition = 0;
    std::int64_t _heldDataEnd = 0;
    std::chrono::steady_clock::time_point _heldSince;
    unsigned _heldTimer = 0;
    unsigned _endWatch = 0;

    // The overlay as the streaming thread draws it.
    mutable std::mutex _overlayLock;
    std::shared_ptr<const OverlayPicture> _overlay;
    int _frameWidth = 0;
    int _frameHeight = 0;
    // Whether the last frame drawn is held far longer than a frame (a still).
    std::atomic<bool> _stillFrame{false};
};

} // namespace Platform
