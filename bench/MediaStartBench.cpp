// Time from loading a location to its first decoded frame at the sink (the
// pipeline prerolled), through the local playback server: a film served from
// a local item, and a title of a synthetic DVD remuxed on the fly. Our player
// (GStreamer playbin with the player's overlay and sinks) beside
// `gst-launch-1.0 playbin` on the same URL, in pairs within one run, each
// pair in alternating order; medians. gst-launch also pays for starting its
// process, measured on its own with an empty pipeline and shown beside it.
//
// Then, when PulseAudio is installed, the time from play to the next
// pictures of the title paused at 1 s whose picture was drawn again for a
// new overlay (a flush), sounding through a sound server of its own: our
// player beside the same player with the audio sink's own buffer, as
// playbin plays (both on the audio sink's clock).
//
//   build/bench/MediaStartBench        (VORN_BENCH_MEDIA_RUNS, default 15)

#include "EmbeddedRZK/remux/RemuxDisc.h"
#include "Platform/Media/MediaPlayer.h"
#include "dvd_mp4/DvdPackage.h"
#include "item/ContentItem.h"
#include "manager/ContentManager.h"
#include "net/URI.h"
#include "playback/NavHelperDelegate.h"
#include "playback/PlaybackHTTPServer.h"
#include "playback/PlaybackHTTPServerParams.h"
#include "playback/RemuxNavHelperHTTP.h"
#include "support/SoundServer.h"
#include "support/TempDir.h"

#include <Poco/PipeStream.h>
#include <Poco/Process.h>

#include <glib.h>
#include <gst/audio/gstaudiobasesink.h>
#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

class ReadyListener : public Platform::MediaPlayerListener {
public:
    void mediaReady(int, int) override { ready = true; }
    void mediaPlayingChanged(bool) override {}
    void mediaBuffering(int) override {}
    void mediaEnded() override {}
    void mediaFailed(const std::string& detail) override { failure = detail; }

    bool ready = false;
    std::string failure;
};

// Our player: a new pipeline loads the URL; done when it has prerolled.
double ourStart(const std::string& url, bool overlay)
{
    ReadyListener listener;
    Platform::MediaOutput output;
    output.videoSink = "fakesink sync=true";
    output.audioSink = "fakesink sync=true";
    const Clock::time_point start = Clock::now();
    Platform::MediaPlayer player(listener, output);
    if (overlay)
        player.enableOverlay();
    player.load(url);
    while (!listener.ready && listener.failure.empty())
        g_main_context_iteration(nullptr, TRUE);
    const double elapsed = millisecondsSince(start);
    if (!listener.failure.empty())
        throw std::runtime_error("our player failed: " + listener.failure);
    return elapsed;
}

// gst-launch-1.0 with the arguments, until it says the pipeline prerolled
// or, for a streamed source, that it starts playing.
double gstLaunchStart(const std::vector<std::string>& arguments)
{
    Poco::Pipe out;
    const Clock::time_point start = Clock::now();
    // gst-launch buffers what it prints into a pipe: make it line-buffered.
    std::vector<std::string> command{"-oL", "gst-launch-1.0"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    Poco::ProcessHandle process = Poco::Process::launch("stdbuf", command, nullptr, &out, &out);
    Poco::PipeInputStream lines(out);
    std::string line;
    std::string said;
    double elapsed = -1;
    while (std::getline(lines, line)) {
        said += line + "\n";
        // A streamed source prerolls while it buffers and says only that it
        // starts playing.
        if (line.find("PREROLLED") != std::string::npos || line.find("to PLAYING") != std::string::npos) {
            elapsed = millisecondsSince(start);
            break;
        }
    }
    Poco::Process::kill(process);
    process.wait();
    if (elapsed < 0)
        throw std::runtime_error("gst-launch-1.0 never prerolled:\n" + said);
    return elapsed;
}

double anchorStart(const std::string& url)
{
    return gstLaunchStart({"playbin", "uri=" + url, "video-sink=\"fakesink sync=true\"", "audio-sink=\"fakesink sync=true\""});
}

struct Figures {
    std::vector<double> ours, anchor, launchOnly;
};

void measure(const std::string& url, bool overlay, int runs, Figures& figures)
{
    ourStart(url, overlay); // warm both the server and the plugin cache
    anchorStart(url);
    for (int i = 0; i < runs; ++i) {
        if (i % 2 == 0) {
            figures.ours.push_back(ourStart(url, overlay));
            figures.anchor.push_back(anchorStart(url));
        } else {
            figures.anchor.push_back(anchorStart(url));
            figures.ours.push_back(ourStart(url, overlay));
        }
        figures.launchOnly.push_back(gstLaunchStart({"fakesrc", "num-buffers=1", "!", "fakesink"}));
    }
}

void report(const char* what, const Figures& figures)
{
    const double ours = median(figures.ours);
    const double anchor = median(figures.anchor);
    const double launch = median(figures.launchOnly);
    std::printf("%-28s ours %7.1f ms   gst-launch-1.0 playbin %7.1f ms (of which process start %5.1f ms, "
                "pipeline %7.1f ms)   ours / gst-launch pipeline %.2f\n",
                what, ours, anchor, launch, anchor - launch, ours / (anchor - launch));
}

void runUntil(const std::function<bool()>& done, const char* what)
{
    const Clock::time_point start = Clock::now();
    while (!done()) {
        if (millisecondsSince(start) > 30000)
            throw std::runtime_error(std::string("never ") + what);
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    }
}

// The latest time (milliseconds) of a frame that reached the sink "frames".
class ArrivingFrames {
public:
    explicit ArrivingFrames(GstElement* pipeline)
    {
        GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "frames");
        m_pad = gst_element_get_static_pad(sink, "sink");
        gst_object_unref(sink);
        m_probe = gst_pad_add_probe(
            m_pad, GST_PAD_PROBE_TYPE_BUFFER,
            [](GstPad*, GstPadProbeInfo* info, gpointer self) {
                GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
                if (GST_BUFFER_PTS_IS_VALID(buffer))
                    static_cast<ArrivingFrames*>(self)->latest = long(GST_BUFFER_PTS(buffer) / GST_MSECOND);
                return GST_PAD_PROBE_OK;
            },
            this, nullptr);
    }
    ~ArrivingFrames()
    {
        gst_pad_remove_probe(m_pad, m_probe);
        gst_object_unref(m_pad);
    }
    std::atomic<long> latest{-1};

private:
    GstPad* m_pad = nullptr;
    gulong m_probe = 0;
};

bool settled(GstElement* pipeline)
{
    return gst_element_get_state(pipeline, nullptr, nullptr, 0) == GST_STATE_CHANGE_SUCCESS;
}

// Gives an audio sink its own default buffer back, after the player's.
void defaultSoundBuffer(GstElement*, GstElement*, GstElement* element, void*)
{
    if (!GST_IS_AUDIO_BASE_SINK(element))
        return;
    GParamSpec* property = g_object_class_find_property(G_OBJECT_GET_CLASS(element), "buffer-time");
    g_object_set(element, "buffer-time", G_PARAM_SPEC_INT64(property)->default_value, nullptr);
}

// The title played to 1 s, paused, its picture drawn again for a new
// overlay; the time from play to a picture 200 ms past the paused one.
double resumeAfterRedraw(const std::string& url, bool sinksBuffer)
{
    ReadyListener listener;
    Platform::MediaOutput output;
    output.videoSink = "appsink name=frames sync=true max-buffers=1 drop=true";
    output.audioSink = "pulsesink";
    Platform::MediaPlayer player(listener, output);
    player.enableOverlay();
    if (sinksBuffer)
        g_signal_connect(player.pipeline(), "deep-element-added", G_CALLBACK(&defaultSoundBuffer), nullptr);
    player.load(url);
    runUntil([&] { return listener.ready || !listener.failure.empty(); }, "ready");
    if (!listener.failure.empty())
        throw std::runtime_error("our player failed: " + listener.failure);
    ArrivingFrames frames(player.pipeline());
    player.play();
    runUntil([&] { return frames.latest >= 1000; }, "played to 1 s");
    player.pause();
    runUntil([&] { return settled(player.pipeline()); }, "paused");
    Platform::OverlayPicture text;
    text.text = "overlay";
    player.setOverlay(text);
    runUntil([&] { return settled(player.pipeline()); }, "drawn again");
    const long paused = frames.latest;
    const Clock::time_point start = Clock::now();
    player.play();
    runUntil([&] { return frames.latest > paused + 200; }, "moved again");
    return millisecondsSince(start);
}

void measureResume(const std::string& url, int runs)
{
    VornTest::SoundServer sound;
    if (!sound.running()) {
        std::printf("resume after a paused redraw: not measured, PulseAudio is not installed\n");
        return;
    }
    std::vector<double> ours;
    std::vector<double> sinksBuffer;
    for (int i = 0; i < runs; ++i) {
        ours.push_back(resumeAfterRedraw(url, false));
        sinksBuffer.push_back(resumeAfterRedraw(url, true));
    }
    std::printf("resume after a paused redraw, median of %d runs: ours %7.1f ms   "
                "with the audio sink's own buffer, as playbin %7.1f ms\n",
                runs, median(ours), median(sinksBuffer));
}

// The navigation helper's calls, enough to follow its state.
class StateDelegate : public Zida::NavHelperDelegate {
public:
    int getCurrentPosition() override { return 0; }
    void needUpdates(Zida::RemuxNavHelper*, bool) override {}
    void subpictureChanged(Zida::RemuxNavHelper*) override {}
    void navigationStateChanged(Zida::RemuxNavHelper::NavigationState state) override
    {
        if (state == Zida::RemuxNavHelper::ContentReady)
            ++published;
    }
    std::atomic<int> published{0};
};

void waitFor(const std::atomic<int>& counter, int value)
{
    const Clock::time_point start = Clock::now();
    while (counter < value) {
        if (millisecondsSince(start) > 60000)
            throw std::runtime_error("the DVD title was never published");
        g_usleep(1000);
    }
}

std::string onPort(const std::string& url, unsigned short port)
{
    Zida::URI uri(url);
    uri.setPort(port);
    return uri.toString();
}

} // namespace

int main()
{
    const char* runsSetting = std::getenv("VORN_BENCH_MEDIA_RUNS");
    const int runs = runsSetting ? std::max(1, std::atoi(runsSetting)) : 15;

    VornTest::TempDir dir;
    Zida::ContentManager manager;
    manager.setStatusPath(dir.file("status"));
    manager.initDataBase();
    Zida::PlaybackHTTPServer server("127.0.0.1", 0);
    server.start();

    // A 10-second 640 × 360 film with sound, served as a local video item.
    const std::string film = dir.file("film.mp4");
    const std::string make = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=640x360:rate=25 "
                             "-f lavfi -i sine=frequency=440:sample_rate=48000 -t 10 -c:v libx264 -preset veryfast "
                             "-pix_fmt yuv420p -c:a aac -b:a 128k -movflags +faststart '" + film + "'";
    if (std::system(make.c_str()) != 0) {
        std::fprintf(stderr, "ffmpeg could not make the film\n");
        return 1;
    }
    Zida::URI filmFile;
    filmFile.setScheme("file");
    filmFile.setRawPath(dir.write("film.vornvideo",
                                  Mp4Test::zipStored({{"AV_TS.DAT", VornTest::readFile(film)}})));
    Zida::ContentItem filmItem(&manager, filmFile, Zida::ContentItem::VideoArchive, false);
    Zida::PlaybackHTTPServerParams* created = nullptr;
    filmItem.createPlaybackParams(Zida::AccessServed, &created);
    Poco::SharedPtr<Zida::PlaybackHTTPServerParams> filmParams(created);
    server.addParams(filmParams);
    const std::string filmURL = onPort(filmParams->_playbackURL, server.port());

    // Title 1 of the synthetic DVD, remuxed and published by the helper.
    RemuxTest::DiscOptions options;
    options.playable = true;
    Zida::URI discFile;
    discFile.setScheme("file");
    discFile.setRawPath(dir.write("disc.vorndvd", RemuxTest::buildDisc(options)));
    Zida::ContentItem disc(&manager, discFile, Zida::ContentItem::DVDVideo, false);
    disc.DBinsert();
    StateDelegate delegate;
    Zida::RemuxNavHelperHTTP helper(&disc);
    helper.setDelegate(&delegate);
    helper.setResume(false);
    helper.setPlaybackServer(&server);
    helper.start();
    waitFor(delegate.published, 1);
    helper.gotoTitle(1);
    waitFor(delegate.published, 2);
    const std::string titleURL = onPort(helper.playbackURL(), server.port());

    std::printf("load to first decoded frame, median of %d paired runs\n", runs);
    Figures filmFigures;
    measure(filmURL, false, runs, filmFigures);
    report("film through the server", filmFigures);
    Figures titleFigures;
    measure(titleURL, true, runs, titleFigures);
    report("remuxed DVD title", titleFigures);
    measureResume(titleURL, runs);

    helper.stop();
    helper.setPlaybackServer(nullptr);
    server.stop();
    return 0;
}
