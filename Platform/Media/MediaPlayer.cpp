#include "Platform/Media/MediaPlayer.h"

#include "Platform/Media/SoundClockGuard.h"
#include "Platform/Media/VideoSinkChooser.h"

#include <cairo.h>
#include <gst/audio/gstaudiobasesink.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <gst/video/videooverlay.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>

namespace Platform {

namespace {

// A frame held longer than this is a still picture: no further frames will
// carry a changed overlay until it ends.
const GstClockTime stillDuration = GST_SECOND;
// Streams that end this much (milliseconds) before the movie's duration
// leave their last picture standing for the rest.
const std::int64_t stillTolerance = 500;
// How often (milliseconds) a playing movie is looked at for its end, and
// how long past its duration by the clock its streams may take to tell it.
const guint endWatchInterval = 100;
const std::int64_t endGrace = 200;
// playbin's flag that leaves the decoded video unconverted up to the sink.
const guint playNativeVideo = 0x40;
// A sound server's stream buffer (microseconds): the server asks half of it
// as its own latency, here its largest, 2 s.
const gint64 soundServerBuffer = 4 * G_USEC_PER_SEC;
// The queue behind a stream source holds this much of the film, by the
// stream's bitrate, and lets a stalled film play on once the share below of
// it (two seconds) has come in.
const gint64 streamQueueTime = 20 * GST_SECOND;
const gdouble streamQueueStart = 0.1;

void initialiseGStreamer()
{
    static std::once_flag once;
    static std::string failure;
    std::call_once(once, [] {
        GError* error = nullptr;
        if (!gst_init_check(nullptr, nullptr, &error)) {
            failure = error ? error->message : "GStreamer could not be initialised";
            g_clear_error(&error);
        }
    });
    if (!failure.empty())
        throw std::runtime_error(failure);
}

GstElement* sinkFromDescription(const std::string& description)
{
    GError* error = nullptr;
    GstElement* sink = gst_parse_bin_from_description(description.c_str(), TRUE, &error);
    if (!sink) {
        const std::string message = error ? error->message : description;
        g_clear_error(&error);
        throw std::runtime_error("The media sink \"" + description + "\" cannot be made: " + message);
    }
    g_clear_error(&error);
    return sink;
}

} // namespace

MediaPlayer::MediaPlayer(MediaPlayerListener& listener, const MediaOutput& output)
    : _listener(listener)
{
    initialiseGStreamer();
    _playbin = gst_element_factory_make("playbin", nullptr);
    if (!_playbin)
        throw std::runtime_error("GStreamer's playbin is not installed");
    gst_object_ref_sink(_playbin);

    GstElement* video = createVideoSink(output);
    auto* audio = static_cast<GstElement*>(gst_object_ref_sink(
        sinkFromDescription(output.audioSink.empty() ? "autoaudiosink" : output.audioSink)));
    g_object_set(_playbin, "video-sink", video, "audio-sink", audio, nullptr);
    if (_scaler) {
        // The scaler alone sizes the frames: playbin's own converter would
        // fix them at the first size asked for, and the scaler would only
        // enlarge that picture with its borders.
        guint flags = 0;
        g_object_get(_playbin, "flags", &flags, nullptr);
        g_object_set(_playbin, "flags", flags | playNativeVideo, nullptr);
    }
    gst_object_unref(video);
    gst_object_unref(audio);

    // The queue behind the HTTP source holds twenty seconds of the film, more
    // than any block of the source is worth at a film's low bitrate: at
    // playbin's two seconds (35 KB at 141 kbit/s) it held a single block of
    // up to 128 KiB, ran empty each time the demuxer took it and reported a
    // smaller next block as a stall, which paused the film for a moment and
    // cut its sound. Its start threshold stays at two seconds (see
    // onElementAdded), so that a slow download still plays soon.
    g_object_set(_playbin, "buffer-duration", streamQueueTime, nullptr);
    g_signal_connect(_playbin, "deep-element-added", G_CALLBACK(&MediaPlayer::onElementAdded), nullptr);

    _bus = gst_element_get_bus(_playbin);
    gst_bus_set_sync_handler(_bus, reinterpret_cast<GstBusSyncHandler>(&MediaPlayer::onSyncMessage), this, nullptr);
    _watch = gst_bus_add_watch(_bus, reinterpret_cast<GstBusFunc>(&MediaPlayer::onBusMessage), this);
}

MediaPlayer::~MediaPlayer()
{
    stopHolding();
    watchForTheEnd(false);
    gst_element_set_state(_playbin, GST_STATE_NULL);
    _handOver.stopped();
    gst_bus_remove_watch(_bus);
    gst_bus_set_sync_handler(_bus, nullptr, nullptr, nullptr);
    gst_object_unref(_bus);
    gst_object_unref(_playbin);
}

void MediaPlayer::onElementAdded(GstElement*, GstElement*, GstElement* element, void*)
{
    // The pipeline runs on the audio sink's clock, as playbin chooses it: the
    // pictures keep the pace at which the device plays the sound, whatever
    // its crystal's error, and wait for the sound to be heard. A sound
    // server's clock has no time, or a wrong one, for a moment after a pause
    // or a flush; its readings are guarded. A gap in the sound's times (a
    // title's cell whose sound ends before its pictures) is played as
    // silence at once: by default the sink believes a gap only after a
    // second, playing the next sound that much early and leaving the silence
    // in the middle of it.
    if (GST_IS_AUDIO_BASE_SINK(element)) {
        g_object_set(element, "discont-wait", GstClockTime(0), nullptr);
        SoundClockGuard::attach(element);
    }
    // A sound server whose streams are all paused renders silence ahead up to
    // its largest latency (2 s), and when a stream plays again it can take
    // back only as much of that silence as the stream's own latency: with
    // the sink's default buffer of 200 ms the sound, and with it the
    // pictures, waited for up to two seconds after Space. A buffer that
    // makes the stream's latency the server's largest lets the server play
    // it at once.
    GstElementFactory* factory = gst_element_get_factory(element);
    const std::string kind = factory ? GST_OBJECT_NAME(factory) : "";
    if (kind == "pulsesink")
        g_object_set(element, "buffer-time", soundServerBuffer, nullptr);
    // A stalled stream plays on once two of the queue's twenty seconds are
    // in, as it did when the queue held two seconds in all.
    if (kind == "queue2")
        g_object_set(element, "high-watermark", streamQueueStart, nullptr);
}

GstElement* MediaPlayer::createVideoSink(const MediaOutput& output)
{
    // A full reference, whichever sink it is.
    if (!output.videoSink.empty())
        return static_cast<GstElement*>(gst_object_ref_sink(sinkFromDescription(output.videoSink)));
    GstElement* sink = chooseDesktopVideoSink();
    if (scalesPicture(sink))
        return sink;
    _scaler = std::make_unique<PictureScaler>(sink);
    return static_cast<GstElement*>(gst_object_ref(_scaler->element()));
}

// --- window and overlay ------------------------------------------------------

void MediaPlayer::setWindowHandle(std::uintptr_t handle)
{
    _windowHandle = handle;
    if (GstElement* sink = _overlaySink.load())
        gst_video_overlay_set_window_handle(GST_VIDEO_OVERLAY(sink), handle);
}

void MediaPlayer::expose()
{
    if (GstElement* sink = _overlaySink.load())
        gst_video_overlay_expose(GST_VIDEO_OVERLAY(sink));
}

void MediaPlayer::fitInto(int width, int height)
{
    _windowWidth = width;
    _windowHeight = height;
    // Scaled frames at the new size follow the next decoded one; a picture
    // that stands (paused, at the end, a still) is decoded again for it.
    if (_scaler && _scaler->scaleTo(width, height))
        redrawStill();
    GstElement* sink = _overlaySink.load();
    if (!sink)
        return;
    applyRenderArea(sink);
    gst_video_overlay_expose(GST_VIDEO_OVERLAY(sink));
}

void MediaPlayer::applyRenderArea(GstElement* sink) const
{
    // The sink would measure the window itself only when it next gets a
    // frame or an expose, and then through a display connection of its own
    // that may not see the new size yet; a paused picture would stay at its
    // old size. Told the area, it fits the picture into it at once.
    const int width = _windowWidth;
    const int height = _windowHeight;
    if (width > 0 && height > 0)
        gst_video_overlay_set_render_rectangle(GST_VIDEO_OVERLAY(sink), 0, 0, width, height);
}

int MediaPlayer::onSyncMessage(GstBus*, GstMessage* message, void* self)
{
    // Runs on the streaming thread that asks: the handle must be there
    // before the sink opens a window of its own.
    auto* player = static_cast<MediaPlayer*>(self);
    PipelineHandOver::Callback callback(player->_handOver);
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_STATE_CHANGED)
        SoundClockGuard::stateChanged(message);
    if (!gst_is_video_overlay_prepare_window_handle_message(message))
        return GST_BUS_PASS;
    GstElement* sink = GST_ELEMENT(GST_MESSAGE_SRC(message));
    player->_overlaySink = sink;
    // Pointer and keys belong to the toolkit's window (the DVD menu takes
    // them there), not to the sink.
    gst_video_overlay_handle_events(GST_VIDEO_OVERLAY(sink), FALSE);
    const std::uintptr_t handle = player->_windowHandle;
    if (handle != 0) {
        gst_video_overlay_set_window_handle(GST_VIDEO_OVERLAY(sink), handle);
        player->applyRenderArea(sink);
    }
    gst_message_unref(message);
    return GST_BUS_DROP;
}

void MediaPlayer::enableOverlay()
{
    if (_overlayEnabled)
        return;
    _overlayEnabled = true;
    GstElement* sink = nullptr;
    g_object_get(_playbin, "video-sink", &sink, nullptr);
    GstElement* stage = createOverlayStage();
    GstElement* overlaid = gst_bin_new(nullptr);
    gst_bin_add_many(GST_BIN(overlaid), stage, sink, nullptr);
    gst_element_link(stage, sink);
    GstPad* input = gst_element_get_static_pad(stage, "sink");
    gst_element_add_pad(overlaid, gst_ghost_pad_new("sink", input));
    gst_object_unref(input);
    g_object_set(_playbin, "video-sink", overlaid, nullptr);
    gst_object_unref(sink);
}

void MediaPlayer::setOverlay(const OverlayPicture& picture)
{
    auto copy = picture.empty() ? nullptr : std::make_shared<const OverlayPicture>(picture);
    {
        std::lock_guard<std::mutex> lock(_overlayLock);
        _overlay = copy;
    }
    redrawStill();
}

GstElement* MediaPlayer::createOverlayStage()
{
    GError* error = nullptr;
    GstElement* stage = gst_parse_bin_from_description("videoconvert ! cairooverlay name=overlay ! videoconvert",
                                                       TRUE, &error);
    if (!stage) {
        const std::string message = error ? error->message : "cairooverlay";
        g_clear_error(&error);
        throw std::runtime_error("The overlay stage cannot be made: " + message);
    }
    GstElement* overlay = gst_bin_get_by_name(GST_BIN(stage), "overlay");
    g_signal_connect(overlay, "draw", G_CALLBACK(&MediaPlayer::onOverlayDraw), this);
    g_signal_connect(overlay, "caps-changed", G_CALLBACK(&MediaPlayer::onOverlayCaps), this);
    gst_object_unref(overlay);
    return stage;
}

void MediaPlayer::onOverlayCaps(GstElement*, void* caps, void* self)
{
    GstVideoInfo info;
    if (!gst_video_info_from_caps(&info, static_cast<GstCaps*>(caps)))
        return;
    auto* player = static_cast<MediaPlayer*>(self);
    PipelineHandOver::Callback callback(player->_handOver);
    std::lock_guard<std::mutex> lock(player->_overlayLock);
    player->_frameWidth = GST_VIDEO_INFO_WIDTH(&info);
    player->_frameHeight = GST_VIDEO_INFO_HEIGHT(&info);
}

void MediaPlayer::onOverlayDraw(GstElement*, void* context, std::uint64_t, std::uint64_t duration, void* self)
{
    // The streaming thread: only the locked copy of the picture is read.
    auto* player = static_cast<MediaPlayer*>(self);
    PipelineHandOver::Callback callback(player->_handOver);
    player->_stillFrame = GST_CLOCK_TIME_IS_VALID(duration) && duration > stillDuration;
    std::shared_ptr<const OverlayPicture> picture;
    int frameWidth = 0;
    int frameHeight = 0;
    {
        std::lock_guard<std::mutex> lock(player->_overlayLock);
        picture = player->_overlay;
        frameWidth = player->_frameWidth;
        frameHeight = player->_frameHeight;
    }
    if (!picture || frameWidth <= 0 || frameHeight <= 0)
        return;
    cairo_t* cr = static_cast<cairo_t*>(context);
    if (picture->width > 0 && picture->height > 0) {
        cairo_surface_t* surface = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(picture->pixels.data())), CAIRO_FORMAT_ARGB32,
            picture->width, picture->height, picture->width * 4);
        cairo_save(cr);
        cairo_scale(cr, double(frameWidth) / picture->width, double(frameHeight) / picture->height);
        cairo_set_source_surface(cr, surface, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_destroy(surface);
    }
    if (!picture->text.empty()) {
        cairo_save(cr);
        cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
        cairo_set_font_size(cr, frameHeight / 20.0 + 4.0);
        cairo_font_extents_t extents;
        cairo_font_extents(cr, &extents);
        cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
        cairo_move_to(cr, 20, 20 + extents.ascent);
        cairo_show_text(cr, picture->text.c_str());
        cairo_restore(cr);
    }
}

void MediaPlayer::redrawStill()
{
    // A playing video shows the new overlay with its next frame. A paused
    // one, or a still picture that no frame follows, is decoded again where
    // it stands so that the overlay stage draws it once more.
    if (!_ready || _seeking)
        return;
    const bool paused = !_wantPlaying || _buffering;
    if (!paused && !_stillFrame && !_holding)
        return;
    // At the end, the last picture is sought: the end of the stream lies
    // past it, and decoding from there showed the last key frame instead.
    gint64 now = 0;
    if ((_holding || _ended) && _endPicture >= 0)
        now = _endPicture;
    else if (_holding)
        now = (_heldDataEnd > 0 ? _heldDataEnd - 1 : 0) * GST_MSECOND; // the last picture
    else if (!gst_element_query_position(_playbin, GST_FORMAT_TIME, &now))
        return;
    // While the flush runs the pipeline knows no position: the one drawn
    // again stands for it.
    _redrawnPosition = now / GST_MSECOND;
    _redrawing = flushTo(now);
}

bool MediaPlayer::flushTo(gint64 streamTime, bool pauseFirst)
{
    // A playing pipeline is paused before the flush and plays again once
    // the flush has reached its state. Left to go on to playing by itself,
    // a pause asked for before it got there (a stall while the flush
    // fills, the user's Space) took the running time from the base time of
    // before the flush: the film then played on seconds late by the clock,
    // dropped its pictures and ran to its end.
    if (pauseFirst) {
        _flushing = true;
        applyTargetState();
    }
    _flushedTo = streamTime / GST_MSECOND;
    _flushMarks.flushing(_bus, GST_OBJECT(_playbin));
    const bool sent = gst_element_seek(_playbin, _rate, GST_FORMAT_TIME,
                                       GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), GST_SEEK_TYPE_SET,
                                       streamTime, GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE);
    if (pauseFirst && !sent) {
        _flushing = false;
        applyTargetState();
    }
    return sent;
}

std::int64_t MediaPlayer::shownPictureTime() const
{
    GstSample* sample = nullptr;
    g_object_get(_playbin, "sample", &sample, nullptr);
    if (!sample)
        return -1;
    const GstBuffer* buffer = gst_sample_get_buffer(sample);
    const GstSegment* segment = gst_sample_get_segment(sample);
    guint64 shown = GST_CLOCK_TIME_NONE;
    if (buffer && segment && GST_BUFFER_PTS_IS_VALID(buffer))
        shown = gst_segment_to_stream_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
    gst_sample_unref(sample);
    return GST_CLOCK_TIME_IS_VALID(shown) ? static_cast<std::int64_t>(shown) : -1;
}

// --- loading -----------------------------------------------------------------

void MediaPlayer::load(const std::string& uri)
{
    unload();
    g_object_set(_playbin, "uri", uri.c_str(), nullptr);
    _loaded = true;
    // The rest comes from the bus: ready, or an error.
    _handOver.starting();
    gst_element_set_state(_playbin, GST_STATE_PAUSED);
}

void MediaPlayer::unload()
{
    // Going to NULL flushes the bus: nothing of the old location is
    // reported after this.
    gst_element_set_state(_playbin, GST_STATE_NULL);
    _handOver.stopped();
    _loaded = false;
    _announced = false;
    _stoppedDuration = 0;
    forgetPosition();
}

void MediaPlayer::stop()
{
    if (!_loaded)
        return;
    // Stopping lets every streaming thread go by a state change, never by a
    // flushing seek: after a switch of audio tracks a flush can wait forever
    // on a branch whose thread waits for the paused sink.
    _stoppedDuration = duration();
    gst_element_set_state(_playbin, GST_STATE_READY);
    _handOver.stopped();
    // What the old run still had queued (its state reached, its end) is
    // not about the stopped location.
    gst_bus_set_flushing(_bus, TRUE);
    gst_bus_set_flushing(_bus, FALSE);
    forgetPosition();
    _wantPlaying = false;
    setPlayingReported(false);
}

void MediaPlayer::forgetPosition()
{
    _ready = false;
    _buffering = false;
    _seeking = false;
    _seekingToTheEnd = false;
    _redrawing = false;
    _flushing = false;
    _pendingSeek = -1;
    _seekTarget = 0;
    _flushedTo = 0;
    _stillFrame = false;
    _ended = false;
    _pendingAudioTrack = -1;
    _flushMarks.forget();
    stopHolding();
    watchForTheEnd(false);
}

int MediaPlayer::onBusMessage(GstBus*, GstMessage* message, void* self)
{
    static_cast<MediaPlayer*>(self)->handleMessage(message);
    return TRUE;
}

void MediaPlayer::handleMessage(GstMessage* message)
{
    if (!_loaded)
        return;
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ASYNC_DONE:
        // One handed over before the last flush's mark is older than it.
        if (_flushMarks.caughtUp()) {
            _flushing = false;
            handleStateReached();
        }
        break;
    case GST_MESSAGE_APPLICATION:
        _flushMarks.passed(message);
        break;
    case GST_MESSAGE_STATE_CHANGED:
        // A track chosen while the pipeline was on its way to playing.
        if (GST_MESSAGE_SRC(message) == GST_OBJECT(_playbin))
            switchPendingAudioTrack();
        break;
    case GST_MESSAGE_BUFFERING: {
        gint percent = 100;
        gst_message_parse_buffering(message, &percent);
        handleBuffering(percent);
        break;
    }
    case GST_MESSAGE_EOS:
        handleEnd();
        break;
    case GST_MESSAGE_ERROR:
        handleError(message);
        break;
    default:
        break;
    }
}

void MediaPlayer::handleStateReached()
{
    _seeking = false;
    _redrawing = false;
    if (_seekingToTheEnd) {
        _seekingToTheEnd = false;
        // An end told just before the seek has been reported already.
        if (!_ended)
            finish();
        return;
    }
    // A flush done: the pipeline goes on as the user wants it.
    if (_ready) {
        applyTargetState();
        return;
    }
    _ready = true;
    // The location's sink is in place by now.
    g_object_set(_playbin, "volume", _volume, nullptr);
    // A seek or a rate asked for while loading is applied now; the seek
    // carries the rate.
    if (_pendingSeek >= 0 || _rate != 1.0) {
        const std::int64_t target = _pendingSeek >= 0 ? _pendingSeek : 0;
        _pendingSeek = -1;
        doSeek(target);
    }
    int width = 0;
    int height = 0;
    readVideoSize(width, height);
    applyTargetState();
    // A stopped location that plays again was announced when it loaded.
    if (!_announced) {
        _announced = true;
        _listener.mediaReady(width, height);
    }
    // A stream that is still filling stalls from the start.
    if (_ready && _buffering)
        _listener.mediaBuffering(_bufferPercent);
}

void MediaPlayer::readVideoSize(int& width, int& height) const
{
    width = 0;
    height = 0;
    GstPad* pad = nullptr;
    g_signal_emit_by_name(_playbin, "get-video-pad", 0, &pad);
    if (!pad)
        return;
    if (GstCaps* caps = gst_pad_get_current_caps(pad)) {
        GstVideoInfo info;
        if (gst_video_info_from_caps(&info, caps)) {
            const int parN = GST_VIDEO_INFO_PAR_N(&info);
            const int parD = GST_VIDEO_INFO_PAR_D(&info);
            width = GST_VIDEO_INFO_WIDTH(&info);
            height = GST_VIDEO_INFO_HEIGHT(&info);
            if (parN > 0 && parD > 0)
                width = static_cast<int>(static_cast<std::int64_t>(width) * parN / parD);
        }
        gst_caps_unref(caps);
    }
    gst_object_unref(pad);
}

void MediaPlayer::handleBuffering(int percent)
{
    _bufferPercent = percent;
    const bool stalled = percent < 100;
    if (stalled == _buffering)
        return;
    restartHeldClock();
    _buffering = stalled;
    scheduleHeldEnd();
    if (!_ready)
        return; // the first filling belongs to loading
    applyTargetState();
    _listener.mediaBuffering(percent);
}

void MediaPlayer::handleEnd()
{
    // The held or last picture drawn again (a new size, a new overlay)
    // ends once more; the end was told already.
    if (_holding || _ended)
        return;
    // A last picture held by an edit (a DVD still) outlasts the data: the
    // streams end early, but the movie goes on to its duration. Where they
    // ended is the sooner of the sinks' position and the time played by the
    // clock: at the end a sound server's sink reports the still's whole
    // span as its position.
    const std::int64_t reached = streamsReached();
    const std::int64_t length = duration();
    if (length - reached > stillTolerance) {
        _holding = true;
        _heldPosition = reached;
        _heldDataEnd = reached;
        // The streams may have run on past the last picture (its sound, a
        // clock reading late): a picture drawn again is sought where it is.
        _endPicture = shownPictureTime();
        _heldSince = std::chrono::steady_clock::now();
        scheduleHeldEnd();
        return;
    }
    finish();
}

void MediaPlayer::watchForTheEnd(bool playing)
{
    if (playing == (_endWatch != 0))
        return;
    if (playing) {
        _endWatch = g_timeout_add(endWatchInterval, &MediaPlayer::onEndWatch, this);
        return;
    }
    g_source_remove(_endWatch);
    _endWatch = 0;
}

int MediaPlayer::onEndWatch(void* self)
{
    static_cast<MediaPlayer*>(self)->checkTimeUp();
    return G_SOURCE_CONTINUE;
}

void MediaPlayer::checkTimeUp()
{
    // The pipeline tells its end only once every sink has played its last.
    // A sound server's sink can hold its sound back for seconds: it placed
    // the sound of a young stream up to a second late after a flushing
    // seek, and a server that does not take sound blocks it altogether;
    // the movie then stood at its last picture, playing and silent, until
    // the sound was heard. Its time up by the clock, with the streams at its
    // end, the movie has ended.
    if (!_ready || _ended || _holding || _seeking || _seekingToTheEnd || _redrawing)
        return;
    // The clock's time counts only once the pipeline plays: after a seek it
    // takes its new base time as it gets there.
    GstState current = GST_STATE_VOID_PENDING;
    GstState pending = GST_STATE_VOID_PENDING;
    if (gst_element_get_state(_playbin, &current, &pending, 0) != GST_STATE_CHANGE_SUCCESS ||
        current != GST_STATE_PLAYING)
        return;
    const std::int64_t length = duration();
    if (length <= 0 || playedByClock() < length + endGrace)
        return;
    if (length - streamsReached() > stillTolerance)
        return;
    handleEnd();
}

std::int64_t MediaPlayer::streamsReached() const
{
    gint64 now = 0;
    std::int64_t reached = gst_element_query_position(_playbin, GST_FORMAT_TIME, &now) ? now / GST_MSECOND : -1;
    const std::int64_t played = playedByClock();
    if (played >= 0 && (reached < 0 || played < reached))
        reached = played;
    return std::max(reached, _seekTarget);
}

std::int64_t MediaPlayer::playedByClock() const
{
    // The running time restarts with each flushing seek, from its target.
    GstClock* clock = gst_element_get_clock(_playbin);
    if (!clock || _rate <= 0.0) {
        if (clock)
            gst_object_unref(clock);
        return -1;
    }
    const GstClockTime now = gst_clock_get_time(clock);
    gst_object_unref(clock);
    const GstClockTime base = gst_element_get_base_time(_playbin);
    if (!GST_CLOCK_TIME_IS_VALID(now) || !GST_CLOCK_TIME_IS_VALID(base) || now < base)
        return -1;
    return _flushedTo + static_cast<std::int64_t>(static_cast<double>((now - base) / GST_MSECOND) * _rate);
}

void MediaPlayer::finish()
{
    stopHolding();
    // Read now: while a new size's redraw flushes, the sink has no picture.
    _endPicture = shownPictureTime();
    _ended = true;
    _wantPlaying = false;
    applyTargetState();
    setPlayingReported(false);
    _listener.mediaEnded();
}

std::int64_t MediaPlayer::heldPosition() const
{
    if (!_wantPlaying || _buffering)
        return _heldPosition;
    const auto elapsed = std::chrono::steady_clock::now() - _heldSince;
    const double played = std::chrono::duration<double, std::milli>(elapsed).count() * _rate;
    return std::min(_heldPosition + static_cast<std::int64_t>(played), duration());
}

void MediaPlayer::scheduleHeldEnd()
{
    if (_heldTimer != 0) {
        g_source_remove(_heldTimer);
        _heldTimer = 0;
    }
    if (!_holding || !_wantPlaying || _buffering)
        return;
    const double remaining = static_cast<double>(duration() - _heldPosition) / _rate;
    _heldTimer = g_timeout_add(static_cast<guint>(std::max(remaining, 0.0)) + 1, &MediaPlayer::onHeldEnd, this);
}

int MediaPlayer::onHeldEnd(void* self)
{
    auto* player = static_cast<MediaPlayer*>(self);
    player->_heldTimer = 0;
    player->finish();
    return G_SOURCE_REMOVE;
}

void MediaPlayer::stopHolding()
{
    _holding = false;
    if (_heldTimer != 0) {
        g_source_remove(_heldTimer);
        _heldTimer = 0;
    }
}

void MediaPlayer::restartHeldClock()
{
    // Called before the user's choice changes: what was played so far is
    // kept, and the clock runs on from there when playing.
    if (!_holding)
        return;
    _heldPosition = heldPosition();
    _heldSince = std::chrono::steady_clock::now();
}

void MediaPlayer::handleError(GstMessage* message)
{
    GError* error = nullptr;
    gchar* debug = nullptr;
    gst_message_parse_error(message, &error, &debug);
    std::string detail = error ? error->message : "unknown error";
    if (debug)
        detail += std::string(" (") + debug + ")";
    g_clear_error(&error);
    g_free(debug);

    unload();
    _wantPlaying = false;
    setPlayingReported(false);
    _listener.mediaFailed(detail);
}

// --- playing -----------------------------------------------------------------

void MediaPlayer::applyTargetState()
{
    if (!_loaded)
        return;
    const bool run = _ready && _wantPlaying && !_buffering && !_flushing;
    watchForTheEnd(run);
    // After a stop this starts the streams again.
    _handOver.starting();
    gst_element_set_state(_playbin, run ? GST_STATE_PLAYING : GST_STATE_PAUSED);
    if (run)
        switchPendingAudioTrack();
}

void MediaPlayer::setPlayingReported(bool playing)
{
    if (playing == _playing)
        return;
    _playing = playing;
    _listener.mediaPlayingChanged(playing);
}

void MediaPlayer::play()
{
    // A pipeline at its end stays there when set to play: it is sought back
    // to the start first.
    if (hasEnded() && _ready)
        doSeek(0);
    restartHeldClock();
    _wantPlaying = true;
    scheduleHeldEnd();
    applyTargetState();
    setPlayingReported(true);
}

void MediaPlayer::pause()
{
    restartHeldClock();
    _wantPlaying = false;
    scheduleHeldEnd();
    applyTargetState();
    setPlayingReported(false);
}

void MediaPlayer::seek(std::int64_t milliseconds)
{
    const std::int64_t target = std::max<std::int64_t>(milliseconds, 0);
    if (!_ready) {
        _pendingSeek = target;
        return;
    }
    doSeek(target);
}

void MediaPlayer::doSeek(std::int64_t milliseconds, bool pauseFirst)
{
    stopHolding();
    _ended = false;
    _seekTarget = milliseconds;
    std::int64_t target = milliseconds;
    const std::int64_t length = duration();
    // Nothing is shown from the end on: a streaming demuxer sought there
    // sends its streams on without a segment (GStreamer's "data flow before
    // segment" warnings and "segment->format == format" assertions), and the
    // picture falls back to the last key frame. The end is the last picture,
    // and the movie stands there as at an end it played to.
    _seekingToTheEnd = length > 0 && milliseconds >= length;
    if (_seekingToTheEnd) {
        target = length - 1;
        _wantPlaying = false;
    }
    _seeking = flushTo(target * GST_MSECOND, pauseFirst);
}

std::int64_t MediaPlayer::position() const
{
    if (!_loaded)
        return 0;
    if (_seeking)
        return _seekTarget;
    // Also after a seek to the end, which shows the last picture, a moment
    // before the end.
    if (_ended)
        return duration();
    if (_holding)
        return heldPosition();
    if (_redrawing)
        return _redrawnPosition;
    if (!_ready)
        return _pendingSeek > 0 ? _pendingSeek : 0;
    gint64 now = 0;
    if (!gst_element_query_position(_playbin, GST_FORMAT_TIME, &now) || now < 0)
        return 0;
    return now / GST_MSECOND;
}

std::int64_t MediaPlayer::duration() const
{
    if (!_ready)
        return _loaded ? _stoppedDuration : 0;
    gint64 length = 0;
    if (!gst_element_query_duration(_playbin, GST_FORMAT_TIME, &length) || length <= 0)
        return 0;
    return length / GST_MSECOND;
}

double MediaPlayer::volume() const
{
    gdouble value = 0.0;
    g_object_get(_playbin, "volume", &value, nullptr);
    return value;
}

void MediaPlayer::setVolume(double volume)
{
    _volume = volume < 0.0 ? 0.0 : volume;
    g_object_set(_playbin, "volume", _volume, nullptr);
}

void MediaPlayer::setRate(double rate)
{
    if (rate == 0.0) {
        pause();
        return;
    }
    const bool changed = rate != _rate;
    restartHeldClock();
    _rate = rate;
    if (changed && _ready) {
        gint64 now = 0;
        if (gst_element_query_position(_playbin, GST_FORMAT_TIME, &now))
            flushTo(now);
    }
    play();
}

int MediaPlayer::audioTrackCount() const
{
    gint count = 0;
    g_object_get(_playbin, "n-audio", &count, nullptr);
    return count;
}

bool MediaPlayer::setAudioTrack(int n)
{
    const int count = audioTrackCount();
    if (count < 2 || n < 0 || n >= count)
        return false;
    _pendingAudioTrack = n;
    // A paused sound stream still holds the old track's sound, and playing
    // on uncorks it before the switch's own flush can reach the sound
    // server: a server held up meanwhile plays some of it. Flushed where the
    // movie stands, it holds nothing of the old track when it plays again.
    // Not while the pause is still under way: its "state reached" could then
    // come after the flush's mark and be taken for the flush's end.
    if (!_wantPlaying && _ready && !_holding && !_seeking && !_redrawing && !_ended && stands(GST_STATE_PAUSED))
        doSeek(position());
    switchPendingAudioTrack();
    return true;
}

void MediaPlayer::switchPendingAudioTrack()
{
    // A pipeline switched to another track while it does not play (paused,
    // or set to play but still filling its sinks after a load, a stall or a
    // seek) waits for ever in the next flushing seek (a picture drawn again
    // for a new overlay, another position, the flush that comes with the
    // switch): the switch waits until the pipeline has come to play.
    if (_pendingAudioTrack < 0 || !_ready || !_wantPlaying || _buffering || !stands(GST_STATE_PLAYING))
        return;
    const int chosen = _pendingAudioTrack;
    _pendingAudioTrack = -1;
    gint current = -1;
    g_object_get(_playbin, "current-audio", &current, nullptr);
    if (chosen == current)
        return;
    g_object_set(_playbin, "current-audio", chosen, nullptr);
    // The switch only changes which track goes on to the sink: what the old
    // one had sent on already (the queue before the sink, the sink's ring
    // buffer, a sound server's stream) would still be heard first, most of
    // a second of it. A flush where the movie stands drops that, and the
    // chosen track sounds from there. A held still has no sound left.
    // The pipeline plays through that flush: paused right after the
    // switch, it would wait for ever in it.
    if (!_holding)
        doSeek(position(), false);
}

bool MediaPlayer::stands(GstState state) const
{
    GstState current = GST_STATE_VOID_PENDING;
    GstState pending = GST_STATE_VOID_PENDING;
    gst_element_get_state(_playbin, &current, &pending, 0);
    return current == state && pending == GST_STATE_VOID_PENDING;
}

int MediaPlayer::currentAudioTrack() const
{
    if (_pendingAudioTrack >= 0)
        return _pendingAudioTrack;
    gint current = -1;
    g_object_get(_playbin, "current-audio", &current, nullptr);
    return current;
}

} // namespace Platform
