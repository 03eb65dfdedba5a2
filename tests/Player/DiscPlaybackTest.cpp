// A DVD as a person plays it in the main window, with keys through the X
// server: the audio stream chosen holds across chapters and titles, a disc
// played to its end plays again, a paused title tells where it stands and
// moves again at once, a menu's moved highlight comes with the next picture
// and a title chosen in the menu shows none of its buttons. The sound is
// decoded into an appsink and told apart by its frequency.

#include "PlayerFixture.h"

#include "Controls/wxCustomSlider.h"
#include "Controls/wxFlatButton.h"
#include "Player/VPMediaCtrl.h"
#include "Player/wxMediaCtrlNavigation.h"
#include "Player/wxVornMediaBackend.h"

#include "dvd/DVDEmulator.h"
#include "dvd/SubpictureDecoder.h"
#include "dvd_mp4/DvdPackage.h"
#include "item/Bookmark.h"
#include "playback/RemuxNavHelper.h"
#include "support/SoundServer.h"
#include "support/toolkit/XInput.h"

#include <gst/gst.h>
#include <gtk/gtk.h>

#include <wx/stattext.h>

#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace PlayerTest {
namespace {

namespace XInput = VornTest::XInput;

// The disc's audio streams: the fixture's tone on stream 0 ("en"), an
// octave higher on stream 1 ("de").
const double english = 440.0;
const double german = 880.0;

// The audio menu's entries and the Go To menu's chapters.
const int audioEntry = 2000;
int chapterEntry(int title, int chapter)
{
    return 10000 + 100 * title + chapter;
}

// Frames into the appsink "frames", sound as 16-bit samples into the
// appsink "sound", both clocked.
Platform::MediaOutput SoundOutput()
{
    Platform::MediaOutput output = MediaTest::AppSinkOutput();
    output.audioSink = "appsink name=sound sync=true max-buffers=1 drop=true wait-on-eos=false "
                       "caps=audio/x-raw,format=S16LE,layout=interleaved";
    return output;
}

// The frequency of the samples' first channel, from its zero crossings; 0
// for silence.
double ToneOf(const gint16* samples, std::size_t frames, int channels, int rate)
{
    int crossings = 0;
    int peak = 0;
    for (std::size_t i = 1; i < frames; ++i) {
        const int before = samples[(i - 1) * std::size_t(channels)];
        const int now = samples[i * std::size_t(channels)];
        peak = std::max(peak, std::abs(now));
        if ((before < 0) != (now < 0))
            ++crossings;
    }
    if (peak <= 1000 || frames <= 1)
        return 0.0;
    return crossings / 2.0 * rate / double(frames - 1);
}

// The frequency of the sound the sink plays now, from the buffer it renders;
// 0 for silence or no sound.
double PlayedTone(Platform::MediaPlayer& player)
{
    GstElement* sink = gst_bin_get_by_name(GST_BIN(player.pipeline()), "sound");
    if (!sink)
        return 0.0;
    GstSample* sample = nullptr;
    g_object_get(sink, "last-sample", &sample, nullptr);
    gst_object_unref(sink);
    if (!sample)
        return 0.0;
    int rate = 0;
    int channels = 0;
    const GstStructure* caps = gst_caps_get_structure(gst_sample_get_caps(sample), 0);
    gst_structure_get_int(caps, "rate", &rate);
    gst_structure_get_int(caps, "channels", &channels);
    double tone = 0.0;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    if (rate > 0 && channels > 0 && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        tone = ToneOf(reinterpret_cast<const gint16*>(map.data), map.size / (sizeof(gint16) * std::size_t(channels)),
                      channels, rate);
        gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    return tone;
}

// What the sound server's null sink plays, as a person would hear it: its
// monitor recorded for as long as the object lives, with the tones heard in
// it, each stamped with where a player's pipeline stood as the sound came.
class HeardSound {
public:
    HeardSound()
    {
        // Before the first playback, no player has started GStreamer yet.
        gst_init(nullptr, nullptr);
        m_pipeline = gst_pipeline_new(nullptr);
        GstElement* source = gst_element_factory_make("pulsesrc", nullptr);
        GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
        GstElement* resample = gst_element_factory_make("audioresample", nullptr);
        GstElement* sink = gst_element_factory_make("appsink", nullptr);
        if (!source || !convert || !resample || !sink)
            return;
        GstCaps* caps = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "channels", G_TYPE_INT, 1,
                                            "rate", G_TYPE_INT, rate, "layout", G_TYPE_STRING, "interleaved", nullptr);
        g_object_set(source, "device", "null.monitor", nullptr);
        g_object_set(sink, "caps", caps, "emit-signals", TRUE, "sync", FALSE, nullptr);
        gst_caps_unref(caps);
        g_signal_connect(sink, "new-sample", G_CALLBACK(&HeardSound::OnSample), this);
        gst_bin_add_many(GST_BIN(m_pipeline), source, convert, resample, sink, nullptr);
        if (!gst_element_link_many(source, convert, resample, sink, nullptr))
            return;
        m_recording = gst_element_set_state(m_pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
    }
    ~HeardSound()
    {
        if (!m_pipeline)
            return;
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        gst_object_unref(m_pipeline);
        if (m_player)
            gst_object_unref(m_player);
    }

    bool Recording() const { return m_recording; }
    // From now on, each tone heard is stamped with the player's position.
    void StampWith(GstElement* player)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_player = GST_ELEMENT(gst_object_ref(player));
    }
    // The frequency heard in the last tenth of a second recorded; 0 for
    // silence.
    double Tone() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return ToneOf(m_last.data(), m_last.size(), 1, rate);
    }
    // The samples recorded so far: a mark to look from.
    std::size_t Recorded() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_recorded;
    }
    // Whether a tenth of a second of the tone was heard after the mark.
    bool HeardSince(double tone, std::size_t mark) const { return FirstHeard(tone, mark).has_value(); }
    // Where the player stood (milliseconds; -1 where it told no position)
    // when a tenth of a second of the tone was first heard after the mark;
    // nothing while it has not been.
    std::optional<long> FirstHeard(double tone, std::size_t mark) const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (const Hearing& hearing : m_hearings) {
            if (hearing.recorded > mark && std::abs(hearing.tone - tone) < 100.0)
                return hearing.position;
        }
        return std::nullopt;
    }
    // Where (in samples recorded) the tone was first heard after the mark
    // through a whole tenth of a second; nothing while it has not been. A
    // tenth that begins in silence or in another tone reads as a tone
    // between the two, which this passes by.
    std::optional<std::size_t> FirstHeldThrough(double tone, std::size_t mark) const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (const Hearing& hearing : m_hearings) {
            if (hearing.recorded > mark && hearing.steady && std::abs(hearing.tone - tone) < 100.0)
                return hearing.recorded;
        }
        return std::nullopt;
    }

private:
    static const int rate = 48000;

    // A tone heard in the tenth of a second up to `recorded` samples;
    // steady: both its halves hold it.
    struct Hearing {
        std::size_t recorded;
        long position;
        double tone;
        bool steady;
    };

    static GstFlowReturn OnSample(GstElement* sink, gpointer self)
    {
        GstSample* sample = nullptr;
        g_signal_emit_by_name(sink, "pull-sample", &sample);
        if (!sample)
            return GST_FLOW_OK;
        GstMapInfo map;
        if (gst_buffer_map(gst_sample_get_buffer(sample), &map, GST_MAP_READ)) {
            static_cast<HeardSound*>(self)->Take(reinterpret_cast<const gint16*>(map.data), map.size / sizeof(gint16));
            gst_buffer_unmap(gst_sample_get_buffer(sample), &map);
        }
        gst_sample_unref(sample);
        return GST_FLOW_OK;
    }

    void Take(const gint16* samples, std::size_t count)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_last.insert(m_last.end(), samples, samples + count);
        m_recorded += count;
        const std::size_t keep = rate / 10;
        if (m_last.size() < keep)
            return;
        m_last.erase(m_last.begin(), m_last.end() - std::ptrdiff_t(keep));
        const double tone = ToneOf(m_last.data(), m_last.size(), 1, rate);
        if (tone <= 0.0)
            return;
        const std::size_t half = keep / 2;
        const auto holds = [&](const gint16* from) { return std::abs(ToneOf(from, half, 1, rate) - tone) < 100.0; };
        const bool steady = holds(m_last.data()) && holds(m_last.data() + half);
        gint64 position = -1;
        if (!m_player || !gst_element_query_position(m_player, GST_FORMAT_TIME, &position) || position < 0)
            position = -GST_MSECOND;
        m_hearings.push_back({m_recorded, long(position / GST_MSECOND), tone, steady});
    }

    GstElement* m_pipeline = nullptr;
    bool m_recording = false;
    mutable std::mutex m_lock;
    std::vector<gint16> m_last;
    std::size_t m_recorded = 0;
    GstElement* m_player = nullptr;
    std::vector<Hearing> m_hearings;
};

// A sound server of the test's own, with the window sounding through it
// and its null sink recorded.
struct SoundStage {
    VornTest::SoundServer server;
    std::unique_ptr<HeardSound> heard;
    // Why a case cannot run on it; empty when it can.
    std::string missing;
};

// A menu colour (Y, Cr, Cb) as the frames hold it: blue, green, red.
std::array<unsigned char, 3> FrameColour(const unsigned char (&yCrCb)[3])
{
    unsigned char rgb[3];
    YUVToRGB(yCrCb[0], yCrCb[1], yCrCb[2], &rgb[0], &rgb[1], &rgb[2]);
    return {rgb[2], rgb[1], rgb[0]};
}

// The frames that reach the appsink "frames", in the order they come: their
// time, whether they show the menu's highlight over the centre of one of its
// two buttons, whether either button shows a box (lit or activated), and
// where each stream (a menu's, a title's) begins among them.
class ArrivingFrames {
public:
    explicit ArrivingFrames(Platform::MediaPlayer& player)
        : m_highlight(FrameColour(RemuxTest::kHighlightYCrCb))
        , m_action(FrameColour(RemuxTest::kActionYCrCb))
    {
        GstElement* sink = gst_bin_get_by_name(GST_BIN(player.pipeline()), "frames");
        m_pad = gst_element_get_static_pad(sink, "sink");
        gst_object_unref(sink);
        const auto frameOrEvent = GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM);
        m_probe = gst_pad_add_probe(m_pad, frameOrEvent, &ArrivingFrames::OnFrame, this, nullptr);
    }
    ~ArrivingFrames()
    {
        gst_pad_remove_probe(m_pad, m_probe);
        gst_object_unref(m_pad);
    }

    // The frames come so far.
    std::size_t Count() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_lit.size();
    }
    // The latest time of a frame come so far, in milliseconds; -1 for none.
    long Latest() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_latest;
    }
    // What frame `frame` shows: 1 or 2 for that button lit alone, 0 for
    // neither or both; -1 while it has not come.
    int LitIn(std::size_t frame) const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return frame < m_lit.size() ? m_lit[frame] : -1;
    }
    // The first frame from `from` on that shows button 1 or 2 lit and the
    // other one not; -1 while none has.
    long FirstLit(int button, std::size_t from) const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (std::size_t i = from; i < m_lit.size(); ++i) {
            if (m_lit[i] == (button == 1 ? 1 : 2))
                return long(i);
        }
        return -1;
    }
    // The first frame of the first stream that began with frame `from` or
    // later; -1 while none has.
    long FirstOfStreamFrom(std::size_t from) const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (const std::size_t start : m_streamStarts) {
            if (start >= from && start < m_boxed.size())
                return long(start);
        }
        return -1;
    }
    // The frames from `from` on, `count` of them, that show a button's
    // box; -1 while fewer than `count` have come.
    long BoxedAmong(std::size_t from, std::size_t count) const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_boxed.size() < from + count)
            return -1;
        return long(std::count(m_boxed.begin() + long(from), m_boxed.begin() + long(from + count), true));
    }

private:
    static GstPadProbeReturn OnFrame(GstPad* pad, GstPadProbeInfo* info, gpointer self)
    {
        auto* frames = static_cast<ArrivingFrames*>(self);
        if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) {
            frames->Take(pad, GST_PAD_PROBE_INFO_BUFFER(info));
        } else if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_STREAM_START) {
            std::lock_guard<std::mutex> lock(frames->m_lock);
            frames->m_streamStarts.push_back(frames->m_boxed.size());
        }
        return GST_PAD_PROBE_OK;
    }

    void Take(GstPad* pad, GstBuffer* buffer)
    {
        int width = 0;
        int height = 0;
        if (GstCaps* caps = gst_pad_get_current_caps(pad)) {
            gst_structure_get_int(gst_caps_get_structure(caps, 0), "width", &width);
            gst_structure_get_int(gst_caps_get_structure(caps, 0), "height", &height);
            gst_caps_unref(caps);
        }
        const long time = GST_BUFFER_PTS_IS_VALID(buffer) ? long(GST_BUFFER_PTS(buffer) / GST_MSECOND) : -1;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_latest = std::max(m_latest, time);
        }
        GstMapInfo map;
        if (width <= 0 || height <= 0 || !gst_buffer_map(buffer, &map, GST_MAP_READ))
            return;
        // Button rectangles are in the DVD's 720 × 480 picture.
        const auto shows = [&](const RemuxTest::ButtonRect& button, const std::array<unsigned char, 3>& colour) {
            const std::size_t x = std::size_t((button.x1 + button.x2) / 2 * width / 720);
            const std::size_t y = std::size_t((button.y1 + button.y2) / 2 * height / 480);
            const std::size_t at = 4 * (y * std::size_t(width) + x);
            if (at + 3 > map.size)
                return false;
            for (int c = 0; c < 3; ++c) {
                if (std::abs(int(map.data[at + c]) - int(colour[c])) > 8)
                    return false;
            }
            return true;
        };
        const bool first = shows(RemuxTest::kPlayButton, m_highlight);
        const bool second = shows(RemuxTest::kSecondButton, m_highlight);
        const bool boxed = first || second || shows(RemuxTest::kPlayButton, m_action) ||
                           shows(RemuxTest::kSecondButton, m_action);
        gst_buffer_unmap(buffer, &map);
        std::lock_guard<std::mutex> lock(m_lock);
        m_lit.push_back(first == second ? 0 : first ? 1 : 2);
        m_boxed.push_back(boxed);
    }

    const std::array<unsigned char, 3> m_highlight;
    const std::array<unsigned char, 3> m_action; // an activated button's colour
    GstPad* m_pad = nullptr;
    gulong m_probe = 0;
    mutable std::mutex m_lock;
    std::vector<int> m_lit; // 0 neither or both, else the lit button
    std::vector<bool> m_boxed; // whether the same frames show a button's box
    std::vector<std::size_t> m_streamStarts; // the frames with which streams began
    long m_latest = -1;
};

class DiscPlaybackTest : public PlayerTest {
protected:
    void SetUp() override
    {
        if (!XInput::available())
            GTEST_SKIP() << "the display has no test extension";
    }

    // The window on these sinks, active, so that keys reach the player.
    void OpenActiveWindow(const Platform::MediaOutput& output = MediaTest::AppSinkOutput())
    {
        OpenWindow(output);
        ASSERT_TRUE(MediaTest::RunUntil([&] { return window->IsActive(); }));
    }

    // The window drawing into the appsink and sounding through the test's
    // sound server, as on a desktop.
    void OpenWindowOnSoundServer()
    {
        Platform::MediaOutput output = MediaTest::AppSinkOutput();
        output.audioSink = "pulsesink";
        OpenActiveWindow(output);
    }

    // The window on the stage's server, its sound recorded.
    void SetUpSoundStage(SoundStage& stage)
    {
        if (!stage.server.running()) {
            stage.missing = "PulseAudio is not installed";
            return;
        }
        OpenWindowOnSoundServer();
        stage.heard = std::make_unique<HeardSound>();
        if (!stage.heard->Recording())
            stage.missing = "the sound server's null sink cannot be recorded";
    }

    wxVornMediaBackend* Backend() const
    {
        return window->m_mediaCtrl ? dynamic_cast<wxVornMediaBackend*>(window->m_mediaCtrl->GetMediaBackend())
                                   : nullptr;
    }

    Zida::RemuxNavHelper* NavHelper() const { return Backend() ? Backend()->GetNavHelper() : nullptr; }

    long Position() const { return window->m_mediaCtrl ? long(window->m_mediaCtrl->Tell()) : -1; }

    // Plays the sample disc until its menu shows; the test is skipped when
    // the disc cannot be made here.
    void PlaySampleDiscToItsMenu()
    {
        Zida::ContentItem* disc = AddSampleDisc();
        if (!disc)
            GTEST_SKIP() << "ffmpeg or rsvg-convert is not installed";
        window->startItemAction(Zida::ContentItemData::AccessPlay, disc);
        ASSERT_TRUE(WaitOrExplain([&] { return MenuShows(); }));
    }

    // A click on the time slider where the title or film has played `at`
    // milliseconds, once the slider takes clicks.
    void ClickTheSliderAt(long at)
    {
        ASSERT_TRUE(MediaTest::RunUntil([&] { return window->m_timeSlider->IsEnabled(); }));
        const wxSize slider = window->m_timeSlider->GetClientSize();
        const long length = long(window->m_mediaCtrl->Length());
        ASSERT_GT(length, at);
        XInput::click(window->m_timeSlider, wxPoint(int(slider.x * at / length), slider.y / 2));
    }

    bool PlayingTitle(int title, int chapter) const
    {
        return NavHelper() && !window->m_seekingBlocked && Playing() && NavHelper()->currentTitle() == title &&
               NavHelper()->currentChapter() == chapter;
    }

    bool MenuShows() const
    {
        return NavHelper() && window->m_seekingBlocked && NavHelper()->isInMenu() &&
               NavHelper()->currentButton() > 0 && Playing();
    }

    bool Sounds(double tone) const
    {
        return Backend() && std::abs(PlayedTone(*Backend()->GetMediaPlayer()) - tone) < 100.0;
    }

    wxMenuItem* AudioEntry(int stream) const
    {
        wxMenuItem* audio = window->m_playMenu->FindChildItem(1801);
        return audio && audio->GetSubMenu() ? audio->GetSubMenu()->FindItem(audioEntry + stream) : nullptr;
    }
};

// Chosen in a title, the second audio stream plays on in another chapter
// chosen with Go To and in the title the disc's menu plays next.
TEST_F(DiscPlaybackTest, TheAudioStreamChosenHoldsAcrossChaptersAndTitles)
{
    OpenActiveWindow(SoundOutput());
    const std::vector<std::string> highTone = Mp4Test::adtsFrames(VornTest::readFile(MediaTest::testMedia().highTone()));
    RemuxTest::DiscOptions options;
    options.secondAudio = &highTone;
    window->startItemAction(Zida::ContentItemData::AccessPlay, AddDisc(options));
    ASSERT_TRUE(WaitOrExplain([&] { return MenuShows(); }));

    // Return on the highlighted first button plays title 1 in English.
    XInput::key(XK_Return);
    ASSERT_TRUE(MediaTest::RunUntil([&] { return PlayingTitle(1, 1) && Sounds(english); }));
    ASSERT_TRUE(MediaTest::RunUntil([&] { return AudioEntry(1) != nullptr; }));
    window->Command(audioEntry + 1);
    ASSERT_TRUE(MediaTest::RunUntil([&] { return Sounds(german); }));

    // Until the title ends, after which the menu sounds in English.
    window->Command(chapterEntry(1, 2));
    EXPECT_TRUE(MediaTest::RunUntil([&] { return PlayingTitle(1, 2) && Sounds(german); }));
    ASSERT_NE(nullptr, AudioEntry(1));
    EXPECT_TRUE(AudioEntry(1)->IsChecked());

    // The disc's menu, and its first button again.
    XInput::key(XK_m, {XK_Control_L});
    ASSERT_TRUE(MediaTest::RunUntil([&] { return MenuShows(); }));
    XInput::key(XK_Return);
    EXPECT_TRUE(MediaTest::RunUntil([&] { return PlayingTitle(1, 1) && Sounds(german); }));
    ASSERT_NE(nullptr, AudioEntry(1));
    EXPECT_TRUE(AudioEntry(1)->IsChecked());
    window->Command(ID_STOP);
}

// Chosen while a title is paused, the second audio stream is what sounds
// through the sound server from the first moment Space plays on: nothing
// of the first stream, which stood queued for the sink and the server when
// the title paused, is heard before it.
TEST_F(DiscPlaybackTest, AStreamChosenWhilePausedSoundsFromTheFirstMoment)
{
    SoundStage stage;
    SetUpSoundStage(stage);
    if (!stage.missing.empty())
        GTEST_SKIP() << stage.missing;
    HeardSound& heard = *stage.heard;
    const std::vector<std::string> highTone = Mp4Test::adtsFrames(VornTest::readFile(MediaTest::testMedia().highTone()));
    RemuxTest::DiscOptions options;
    options.secondAudio = &highTone;
    window->startItemAction(Zida::ContentItemData::AccessPlay, AddDisc(options));
    ASSERT_TRUE(WaitOrExplain([&] { return MenuShows(); }));
    XInput::key(XK_Return);
    ASSERT_TRUE(MediaTest::RunUntil([&] { return PlayingTitle(1, 1) && Position() > 800; }));
    const std::size_t started = heard.Recorded();
    ASSERT_TRUE(MediaTest::RunUntil([&] { return heard.HeardSince(english, started); }))
        << "heard " << heard.Tone() << " Hz at " << Position() << " ms";

    XInput::key(XK_space);
    ASSERT_TRUE(MediaTest::RunUntil([&] { return !Playing(); }, 5));
    // The pause is heard as silence before anything is chosen.
    ASSERT_TRUE(MediaTest::RunUntil([&] { return heard.Tone() == 0.0; }))
        << "heard " << heard.Tone() << " Hz while paused";
    ASSERT_TRUE(MediaTest::RunUntil([&] { return AudioEntry(1) != nullptr; }));
    window->Command(audioEntry + 1);
    const std::size_t pressed = heard.Recorded();
    XInput::key(XK_space);
    ASSERT_TRUE(MediaTest::RunUntil([&] { return Playing(); }, 5));
    // Held through a whole tenth: the tenth it begins in reads as a tone
    // between it and what came before, and is heard a tenth earlier.
    std::optional<std::size_t> chosen;
    ASSERT_TRUE(MediaTest::RunUntil([&] { return (chosen = heard.FirstHeldThrough(german, pressed)).has_value(); }, 30))
        << "heard " << heard.Tone() << " Hz at " << Position() << " ms";
    const std::optional<std::size_t> before = heard.FirstHeldThrough(english, pressed);
    EXPECT_FALSE(before && *before < *chosen)
        << "the first stream was heard for " << (*chosen - *before) / 48 << " ms before the one chosen";
    window->Command(ID_STOP);
}

// A disc without menus ends with its title; Space plays it again from its
// start, as it plays a film at its end again.
TEST_F(DiscPlaybackTest, ADiscPlayedToItsEndPlaysAgainOnSpace)
{
    OpenActiveWindow();
    RemuxTest::DiscOptions options;
    options.menu = false;
    window->startItemAction(Zida::ContentItemData::AccessPlay, AddDisc(options));
    ASSERT_TRUE(WaitOrExplain([&] { return PlayingTitle(1, 1); }));
    // Both chapters of title 1, then the disc's end.
    ASSERT_TRUE(MediaTest::RunUntil(
        [&] { return NavHelper()->navigationState() == Zida::RemuxNavHelper::Stopped && !Playing(); }));

    for (int time = 0; time < 2; ++time) {
        XInput::key(XK_space);
        ASSERT_TRUE(MediaTest::RunUntil([&] { return PlayingTitle(1, 1) && Position() > 1000; })) << time;
        ASSERT_TRUE(MediaTest::RunUntil(
            [&] { return NavHelper()->navigationState() == Zida::RemuxNavHelper::Stopped && !Playing(); }))
            << time;
    }
    window->Command(ID_STOP);
}

// Whether a message box shows; `withTheKeys`: and has the keyboard.
bool MessageBoxShows(bool withTheKeys)
{
    bool shows = false;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* node = toplevels; node; node = node->next) {
        GtkWidget* box = GTK_WIDGET(node->data);
        shows = shows || (GTK_IS_MESSAGE_DIALOG(box) && gtk_widget_get_mapped(box) &&
                          (!withTheKeys || gtk_window_is_active(GTK_WINDOW(box))));
    }
    g_list_free(toplevels);
    return shows;
}

// A damaged title of the test disc and what the person is told of it.
struct DamagedTitle {
    const char* name;
    PackageDamage damage;
    const char* reason;
    // Return is pressed once the menu's two seconds of pictures are over
    // and it holds its last one; else as soon as it shows.
    bool atLastPicture;
};

void PrintTo(const DamagedTitle& title, std::ostream* out)
{
    *out << title.name;
}

class DamagedTitleTest : public DiscPlaybackTest, public ::testing::WithParamInterface<DamagedTitle> {};

// Title 1 damaged, chosen with Return on its menu button: the person is told
// that it cannot be played and why, and the menu plays again from its start
// and takes the keys: its picture shows the moved highlight.
TEST_P(DamagedTitleTest, ChosenInTheMenuIsReportedAndTheMenuStays)
{
    OpenActiveWindow();
    window->startItemAction(Zida::ContentItemData::AccessPlay, AddDisc({}, GetParam().damage));
    ASSERT_TRUE(WaitOrExplain([&] { return MenuShows() && NavHelper()->currentButton() == 1; }));
    if (GetParam().atLastPicture) {
        ASSERT_TRUE(MediaTest::RunUntil([&] { return Position() >= 1900; })) << Position() << " ms";
    }
    const std::size_t shownBefore = dialogs.messages.size();

    // The message box shows, and Return closes it once the menu plays
    // again behind it, as a person who read it does.
    dialogs.answers.push_back(wxID_NONE);
    XInput::key(XK_Return);
    bool answered = false;
    ASSERT_TRUE(MediaTest::RunUntil([&] {
        if (!answered && MessageBoxShows(true) &&
            NavHelper()->navigationState() == Zida::RemuxNavHelper::Playing) {
            XInput::key(XK_Return);
            answered = true;
        }
        return answered && !MessageBoxShows(false);
    })) << "nothing was said; playing "
        << Playing() << ", navigation state " << (NavHelper() ? NavHelper()->navigationState() : -1);
    ASSERT_GT(dialogs.messages.size(), shownBefore);
    const wxString said = dialogs.messages.back();
    EXPECT_TRUE(said.StartsWith("The title cannot be played.\n\n")) << said;
    EXPECT_TRUE(said.Contains(GetParam().reason)) << said;

    ASSERT_TRUE(WaitOrExplain([&] { return MenuShows(); }));
    EXPECT_FALSE(InLibraryView());
    // The keys are the window's again once the window manager has given it
    // back the focus the box had.
    ASSERT_TRUE(MediaTest::RunUntil([&] { return window->IsActive(); }));
    ArrivingFrames frames(*Backend()->GetMediaPlayer());
    const std::size_t taken = frames.Count();
    XInput::key(XK_Down);
    EXPECT_TRUE(MediaTest::RunUntil([&] { return MenuShows() && NavHelper()->currentButton() == 2; }, 10))
        << "button " << NavHelper()->currentButton();
    EXPECT_TRUE(MediaTest::RunUntil([&] { return frames.FirstLit(2, taken) >= 0; }))
        << frames.Count() - taken << " pictures came, none with button 2 lit";
    window->Command(ID_STOP);
}

// The test disc's title set information (VTS_01_0.IFO) holds title 1's two
// chapters at 0x810 (program chain and program of each) and the sample
// addresses of its cells at 0x1148.
INSTANTIATE_TEST_SUITE_P(
    Damages, DamagedTitleTest,
    ::testing::Values(DamagedTitle{"StreamInformation", {"AV_TS/VTS_01_1.ASI"},
                                   "stream information of the title is damaged", false},
                      DamagedTitle{"ChapterTable", {"AV_TS/VTS_01_0.IFO", 0x810, 8},
                                   "The disc's information about the title is damaged.", false},
                      DamagedTitle{"ChapterTableAtTheMenusLastPicture", {"AV_TS/VTS_01_0.IFO", 0x810, 8},
                                   "The disc's information about the title is damaged.", true},
                      DamagedTitle{"CellAddressesAtTheMenusLastPicture", {"AV_TS/VTS_01_0.IFO", 0x1148, 8},
                                   "None of the chosen cells has stream information", true}),
    [](const ::testing::TestParamInfo<DamagedTitle>& info) { return info.param.name; });

// The highlight an arrow key moves is in the next picture drawn: just after
// the menu shows, and while its pictures move.
TEST_F(DiscPlaybackTest, AMovedHighlightIsInTheNextPictureDrawn)
{
    OpenActiveWindow();
    window->startItemAction(Zida::ContentItemData::AccessPlay, AddDisc());
    ASSERT_TRUE(WaitOrExplain([&] { return MenuShows(); }));
    ArrivingFrames frames(*Backend()->GetMediaPlayer());
    // A frame composed before the key may still be on its way to the sink.
    const long nextPictures = 2;
    for (const auto& [key, button] : {std::pair<unsigned long, int>{XK_Down, 2}, {XK_Up, 1}}) {
        XInput::key(key);
        ASSERT_TRUE(MediaTest::RunUntil([&] { return NavHelper()->currentButton() == button; }, 5)) << button;
        // The new highlight reaches the player through the control's queue
        // on the main thread, queued as the button changed: pictures drawn
        // until the main loop comes to it show the old one (two of them on
        // a busy machine). A call queued behind it runs after it.
        bool handedOver = false;
        window->m_mediaCtrl->CallAfter([&handedOver] { handedOver = true; });
        ASSERT_TRUE(MediaTest::RunUntil([&] { return handedOver; }, 5)) << button;
        const std::size_t taken = frames.Count();
        ASSERT_TRUE(MediaTest::RunUntil([&] { return frames.FirstLit(button, taken) >= 0; })) << button;
        EXPECT_LE(frames.FirstLit(button, taken) - long(taken), nextPictures - 1)
            << "button " << button << " at " << window->m_mediaCtrl->Tell() << " ms";
    }
    window->Command(ID_STOP);
}

// How a person opens the disc's menu from a title.
struct MenuOpening {
    const char* name;
    int title;
    bool menuButton; // else Ctrl+M
};

class MenuOpeningTest : public DiscPlaybackTest, public ::testing::WithParamInterface<MenuOpening> {};

// However it is opened, the menu plays, its first picture shows the lit
// button, and the arrows move the highlight at once.
TEST_P(MenuOpeningTest, TheMenuPlaysWithItsHighlightAndTakesTheKeys)
{
    OpenActiveWindow();
    window->startItemAction(Zida::ContentItemData::AccessPlay, AddDisc());
    ASSERT_TRUE(WaitOrExplain([&] { return MenuShows(); }));
    if (GetParam().title == 2) {
        XInput::key(XK_Down);
        ASSERT_TRUE(MediaTest::RunUntil([&] { return NavHelper()->currentButton() == 2; }, 5));
    }
    XInput::key(XK_Return);
    ASSERT_TRUE(MediaTest::RunUntil([&] { return PlayingTitle(GetParam().title, 1) && Position() > 600; }));

    ArrivingFrames frames(*Backend()->GetMediaPlayer());
    const std::size_t taken = frames.Count();
    if (GetParam().menuButton) {
        ASSERT_TRUE(window->m_menuButton->IsShownOnScreen());
        const wxSize button = window->m_menuButton->GetClientSize();
        XInput::click(window->m_menuButton, wxPoint(button.x / 2, button.y / 2));
    } else {
        XInput::key(XK_m, {XK_Control_L});
    }
    ASSERT_TRUE(MediaTest::RunUntil([&] { return NavHelper()->isInMenu() && window->m_seekingBlocked; }));
    EXPECT_TRUE(MediaTest::RunUntil([&] { return Playing(); }, 5)) << "the menu shows paused";
    // The menu's first picture begins the first stream after the key. Its
    // time does not tell it from the title's: on a busy machine the title's
    // pictures come late, timed well before the position its clock had
    // reached, and keep coming after the key.
    ASSERT_TRUE(MediaTest::RunUntil([&] { return frames.FirstOfStreamFrom(taken) >= 0; }))
        << frames.Count() - taken << " pictures came since the key, none of a new stream";
    EXPECT_NE(0, frames.LitIn(std::size_t(frames.FirstOfStreamFrom(taken))))
        << "the menu's first picture shows no lit button";

    const int lit = NavHelper()->currentButton();
    XInput::key(lit == 1 ? XK_Down : XK_Up);
    EXPECT_TRUE(MediaTest::RunUntil([&] { return NavHelper()->currentButton() == (lit == 1 ? 2 : 1); }, 5))
        << "button " << NavHelper()->currentButton();
    window->Command(ID_STOP);
}

INSTANTIATE_TEST_SUITE_P(Openings, MenuOpeningTest,
                         ::testing::Values(MenuOpening{"CtrlMInTitle1", 1, false},
                                           MenuOpening{"MenuButtonInTitle1", 1, true},
                                           MenuOpening{"CtrlMInTitle2", 2, false},
                                           MenuOpening{"MenuButtonInTitle2", 2, true}),
                         [](const ::testing::TestParamInfo<MenuOpening>& info) { return info.param.name; });

// A title a person chooses with the keys in the sample disc's menu, whose
// activated button shows a box of its own colour.
struct ChosenTitle {
    const char* name;
    int title;
};

class ChosenTitleTest : public DiscPlaybackTest, public ::testing::WithParamInterface<ChosenTitle> {};

// The menu's buttons stay with the menu: none of the chosen title's first
// pictures shows a button's box, lit or activated.
TEST_P(ChosenTitleTest, ItsFirstPicturesShowNoButton)
{
    OpenActiveWindow();
    ASSERT_NO_FATAL_FAILURE(PlaySampleDiscToItsMenu());
    if (IsSkipped())
        return;
    ArrivingFrames frames(*Backend()->GetMediaPlayer());
    const int title = GetParam().title;
    if (title == 2) {
        XInput::key(XK_Down);
        ASSERT_TRUE(MediaTest::RunUntil([&] { return NavHelper()->currentButton() == 2; }, 5));
    }
    const std::size_t chosen = frames.Count();
    XInput::key(XK_Return);
    ASSERT_TRUE(MediaTest::RunUntil([&] { return PlayingTitle(title, 1); })) << "the menu stays";

    const std::size_t firstPictures = 10;
    ASSERT_TRUE(MediaTest::RunUntil([&] {
        const long first = frames.FirstOfStreamFrom(chosen);
        return first >= 0 && frames.BoxedAmong(std::size_t(first), firstPictures) >= 0;
    })) << frames.Count() - chosen << " pictures came since Return";
    const std::size_t first = std::size_t(frames.FirstOfStreamFrom(chosen));
    EXPECT_EQ(0, frames.BoxedAmong(first, firstPictures))
        << "pictures with a button's box among the title's first " << firstPictures << ", the first of them "
        << first - chosen << " pictures after Return";
    window->Command(ID_STOP);
}

INSTANTIATE_TEST_SUITE_P(Choices, ChosenTitleTest,
                         ::testing::Values(ChosenTitle{"Title1", 1}, ChosenTitle{"Title2", 2}),
                         [](const ::testing::TestParamInfo<ChosenTitle>& info) { return info.param.name; });

// Where the disc's menu stood when a person stopped it: at once as it
// showed, or once its two seconds of pictures were over and it held its last
// one; and whether its resume point was stored, as earlier versions stored
// it, with the time the menu was stopped at.
struct StoppedMenu {
    const char* name;
    bool atLastPicture;
    bool storedWithItsTime;
};

// The disc's resume point as an earlier version stored it, with the time
// its menu was stopped at.
static void StoreWithTime(Zida::ContentItem& disc, int time)
{
    Zida::Bookmark bookmark = disc.getResumeBookmark();
    _DVDResumeBlock block;
    ASSERT_EQ(bookmark.data.size(), sizeof block);
    std::memcpy(&block, bookmark.data.rawContent(), sizeof block);
    block.playbackTime = time;
    bookmark.data = Poco::Data::BLOB(reinterpret_cast<const unsigned char*>(&block), sizeof block);
    disc.setResumeBookmark(bookmark);
}

class ResumedMenuTest : public DiscPlaybackTest, public ::testing::WithParamInterface<StoppedMenu> {};

// A disc stopped with Ctrl+S in its menu and played again: Return answers
// the prompt with Resume, and the menu plays from its start, lit, taking the
// keys.
TEST_P(ResumedMenuTest, TheMenuPlaysWithItsHighlightAndTakesTheKeys)
{
    OpenActiveWindow();
    Zida::ContentItem* disc = AddDisc();
    window->startItemAction(Zida::ContentItemData::AccessPlay, disc);
    ASSERT_TRUE(WaitOrExplain([&] { return MenuShows(); }));
    if (GetParam().atLastPicture) {
        ASSERT_TRUE(MediaTest::RunUntil([&] { return Position() >= 1900; })) << Position() << " ms";
    }
    const int stoppedAt = Position();
    XInput::key(XK_s, {XK_Control_L});
    ASSERT_TRUE(MediaTest::RunUntil([&] { return InLibraryView(); }));
    ASSERT_GT(disc->getResumeBookmark().data.size(), 0u);
    if (GetParam().storedWithItsTime) {
        ASSERT_NO_FATAL_FAILURE(StoreWithTime(*disc, stoppedAt));
    }

    window->startItemAction(Zida::ContentItemData::AccessPlay, disc);
    const auto resume = [&] { return wxWindow::FindWindowById(wxID_YES, window->m_videoPanel); };
    ASSERT_TRUE(MediaTest::RunUntil([&] { return resume() && wxWindow::FindFocus() == resume(); }))
        << "the prompt's Resume has not the keys";
    XInput::key(XK_Return);
    // The pictures are watched from the moment the new player's sink exists.
    ASSERT_TRUE(MediaTest::RunUntil([&] {
        GstElement* player = Backend() ? Backend()->GetMediaPlayer()->pipeline() : nullptr;
        GstElement* sink = player ? gst_bin_get_by_name(GST_BIN(player), "frames") : nullptr;
        if (sink)
            gst_object_unref(sink);
        return sink && NavHelper() && NavHelper()->isInMenu();
    }));
    ArrivingFrames frames(*Backend()->GetMediaPlayer());
    EXPECT_TRUE(MediaTest::RunUntil([&] { return MenuShows(); }, 10))
        << "the menu shows paused at " << Position() << " ms";
    EXPECT_TRUE(MediaTest::RunUntil([&] { return frames.FirstLit(1, 0) >= 0; }))
        << frames.Count() << " pictures came, none with button 1 lit";

    XInput::key(XK_Down);
    EXPECT_TRUE(MediaTest::RunUntil([&] { return NavHelper()->currentButton() == 2; }, 5))
        << "button " << NavHelper()->currentButton();
    const std::size_t taken = frames.Count();
    EXPECT_TRUE(MediaTest::RunUntil([&] { return frames.FirstLit(2, taken) >= 0; }))
        << frames.Count() - taken << " pictures came, none with button 2 lit";
    XInput::key(XK_Return);
    EXPECT_TRUE(MediaTest::RunUntil([&] { return PlayingTitle(2, 1); })) << "the menu stays";
    window->Command(ID_STOP);
}

INSTANTIATE_TEST_SUITE_P(Stops, ResumedMenuTest,
                         ::testing::Values(StoppedMenu{"AsItShows", false, false},
                                           StoppedMenu{"AtItsLastPicture", true, false},
                                           StoppedMenu{"StoredWithItsTimeByAnEarlierVersion", true, true}),
                         [](const ::testing::TestParamInfo<StoppedMenu>& info) { return info.param.name; });

// Where a person pauses title 1 (its position in milliseconds), ending each
// pause with Space as soon as it shows; first, from past the boundary, a
// click on the time slider may take the title back to its first cell.
struct PauseRun {
    const char* name;
    bool clickBack;
    std::vector<long> pauses;
};

class PausesAtACellBoundaryTest : public DiscPlaybackTest, public ::testing::WithParamInterface<PauseRun> {};

// Title 1's first cell sounds until 1.4 s; the remuxed title stretches its
// last sound frame over the silent rest of the cell to 2 s, where the second
// cell's own tone begins. Through a sound server, as on a desktop, that tone
// is heard after any pauses before and across that boundary, not before the
// second cell's pictures.
TEST_P(PausesAtACellBoundaryTest, TheSoundFollowsThePicture)
{
    SoundStage stage;
    SetUpSoundStage(stage);
    if (!stage.missing.empty())
        GTEST_SKIP() << stage.missing;
    HeardSound& heard = *stage.heard;
    const std::vector<std::string> highTone = Mp4Test::adtsFrames(VornTest::readFile(MediaTest::testMedia().highTone()));
    const double secondCellTone = german;
    RemuxTest::DiscOptions options;
    options.secondCellAudio = &highTone;
    options.titleAudioGap = 0.6;
    window->startItemAction(Zida::ContentItemData::AccessPlay, AddDisc(options));
    ASSERT_TRUE(WaitOrExplain([&] { return MenuShows(); }));
    heard.StampWith(Backend()->GetMediaPlayer()->pipeline());
    XInput::key(XK_Return);
    ASSERT_TRUE(MediaTest::RunUntil([&] { return PlayingTitle(1, 1) && std::abs(heard.Tone() - english) < 100.0; }))
        << "heard " << heard.Tone() << " Hz at " << Position() << " ms";

    std::size_t played = heard.Recorded();
    if (GetParam().clickBack) {
        ASSERT_TRUE(MediaTest::RunUntil([&] { return Position() > 2300; }));
        ASSERT_NO_FATAL_FAILURE(ClickTheSliderAt(1200));
        ASSERT_TRUE(MediaTest::RunUntil([&] { return Position() < 1500 && Playing(); })) << Position();
        // The sound server plays on for a moment what it held from before
        // the click: the first cell's tone heard again marks its end.
        const std::size_t clicked = heard.Recorded();
        ASSERT_TRUE(MediaTest::RunUntil([&] { return heard.HeardSince(english, clicked); }))
            << "heard " << heard.Tone() << " Hz at " << Position() << " ms";
        played = heard.Recorded();
    }
    for (const long at : GetParam().pauses) {
        ASSERT_TRUE(MediaTest::RunUntil([&] { return Position() >= at; })) << at;
        XInput::key(XK_space);
        ASSERT_TRUE(MediaTest::RunUntil([&] { return !Playing(); }, 5)) << at;
        XInput::key(XK_space);
        ASSERT_TRUE(MediaTest::RunUntil([&] { return Playing(); }, 5)) << at;
    }
    const std::size_t resumed = heard.Recorded();

    // The sound goes on after the last pause: the second cell's tone is
    // heard, however long a busy machine takes to play on to it.
    EXPECT_TRUE(MediaTest::RunUntil([&] { return heard.HeardSince(secondCellTone, resumed); }, 30))
        << "heard " << heard.Tone() << " Hz at " << Position() << " ms, "
        << (heard.Recorded() - resumed) / 48 << " ms recorded since the last pause";
    // Not before the second cell's pictures, which begin at 2 s: a gap in
    // the sound's times is silence, not the next sound played early.
    const std::optional<long> heardAt = heard.FirstHeard(secondCellTone, played);
    ASSERT_TRUE(heardAt.has_value());
    EXPECT_GE(*heardAt, 1800) << "heard early";
    window->Command(ID_STOP);
}

INSTANTIATE_TEST_SUITE_P(
    Pauses, PausesAtACellBoundaryTest,
    ::testing::Values(PauseRun{"NoPauses", false, {}},
                      PauseRun{"AcrossTheBoundary", false, {1300, 1600, 1900, 2100, 2400}},
                      PauseRun{"AfterASeekAcrossTheBoundary", true, {1300, 1600, 1900, 2100, 2400}},
                      PauseRun{"AfterASeekInTheSilentRest", true, {1500, 1700, 1900}},
                      PauseRun{"AfterASeekAtTheBoundary", true, {1950, 2050}}),
    [](const ::testing::TestParamInfo<PauseRun>& info) { return info.param.name; });

// How a film comes to its end before a person presses Space: played there,
// or from a click on the time slider near it (its position in
// milliseconds of the film's two seconds).
struct FilmEnding {
    const char* name;
    long clickAt;
};

class FilmRestartTest : public DiscPlaybackTest, public ::testing::WithParamInterface<FilmEnding> {};

// A film at its end starts again with its sound on Space, through a sound
// server as on a desktop, time after time.
TEST_P(FilmRestartTest, StartsAgainWithItsSound)
{
    SoundStage stage;
    SetUpSoundStage(stage);
    if (!stage.missing.empty())
        GTEST_SKIP() << stage.missing;
    HeardSound& heard = *stage.heard;
    window->startItemAction(Zida::ContentItemData::AccessPlay, AddFilm());
    ASSERT_TRUE(WaitOrExplain([&] { return Playing(); }));
    const auto atItsEnd = [&] { return !Playing() && Position() >= 1900; };
    for (int round = 0; round < 3; ++round) {
        const std::size_t started = heard.Recorded();
        EXPECT_TRUE(MediaTest::RunUntil([&] { return heard.HeardSince(english, started); }, 10))
            << "round " << round << ": heard " << heard.Tone() << " Hz at " << Position() << " ms";
        if (GetParam().clickAt > 0) {
            ASSERT_NO_FATAL_FAILURE(ClickTheSliderAt(GetParam().clickAt));
        }
        ASSERT_TRUE(MediaTest::RunUntil(atItsEnd, 20)) << "round " << round << ": at " << Position() << " ms";
        XInput::key(XK_space);
        ASSERT_TRUE(MediaTest::RunUntil([&] { return Playing() && Position() < 1500; }, 10))
            << "round " << round << ": at " << Position() << " ms";
    }
    window->Command(ID_STOP);
}

INSTANTIATE_TEST_SUITE_P(Endings, FilmRestartTest,
                         ::testing::Values(FilmEnding{"PlayedToItsEnd", 0}, FilmEnding{"AfterAClickNearItsEnd", 1600}),
                         [](const ::testing::TestParamInfo<FilmEnding>& info) { return info.param.name; });

// What a person changes while a title is paused.
struct PausedChange {
    const char* name;
    bool audio;
    bool subtitles;
};

class PausedTitleTest : public DiscPlaybackTest, public ::testing::WithParamInterface<PausedChange> {};

// A paused title's time text and slider tell where it stands, and it moves
// again as soon as Space is pressed once more, as a film does, whatever was
// chosen in the audio and subtitle menus meanwhile. It sounds through a
// sound server, as on a desktop, whose sink's clock stood still after a
// flush (the paused picture drawn again for the subtitles switched off) or
// a switch of tracks, and held the pictures up for seconds.
TEST_P(PausedTitleTest, MovesAgainAtOnceOnSpace)
{
    VornTest::SoundServer sound;
    if (!sound.running())
        GTEST_SKIP() << "PulseAudio is not installed";
    OpenWindowOnSoundServer();
    ASSERT_NO_FATAL_FAILURE(PlaySampleDiscToItsMenu());
    if (IsSkipped())
        return;
    ArrivingFrames frames(*Backend()->GetMediaPlayer());
    XInput::key(XK_Return);
    ASSERT_TRUE(MediaTest::RunUntil([&] { return PlayingTitle(1, 1) && Position() > 1000; }));
    XInput::key(XK_space);
    ASSERT_TRUE(MediaTest::RunUntil([&] { return !Playing(); }, 5));

    if (GetParam().audio) {
        window->Command(audioEntry + 1);
        EXPECT_EQ(1, window->m_navigation->GetCurrentAudioTrack());
    }
    if (GetParam().subtitles) {
        window->Command(2100); // Off
        EXPECT_GT(0, NavHelper()->selectedSubpicture());
    }
    // What the changes queued on the player (a picture drawn again) has run.
    bool queuedRun = false;
    window->m_mediaCtrl->CallAfter([&] { queuedRun = true; });
    ASSERT_TRUE(MediaTest::RunUntil([&] { return queuedRun; }, 5));
    // The time text and the slider tell where the title stands, not where
    // the last position tick before the pause found it.
    const long stands = Position();
    EXPECT_TRUE(window->m_timeText->GetLabel().StartsWith(wxString::Format("0:%02ld / ", stands / 1000)))
        << "\"" << window->m_timeText->GetLabel() << "\" at " << stands << " ms";
    EXPECT_EQ(stands / 100, window->m_timeSlider->GetValue()) << stands << " ms";
    const long paused = frames.Latest();
    const auto pressed = std::chrono::steady_clock::now();
    XInput::key(XK_space);
    ASSERT_TRUE(MediaTest::RunUntil([&] { return frames.Latest() > paused + 200; }, 20))
        << "paused at " << paused << " ms, now at " << frames.Latest() << " ms";
    // The pictures follow the sound server's clock, which held them for up
    // to 2.5 s while the server played the silence it had rendered ahead of
    // the paused sound. A film moves 200 ms on within 0.3 s; a tight bound
    // for the program's own promptness, with room for a busy machine.
    const auto moved = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - pressed);
    EXPECT_LT(moved.count(), 1000) << "paused at " << paused << " ms";
    window->Command(ID_STOP);
}

INSTANTIATE_TEST_SUITE_P(Changes, PausedTitleTest,
                         ::testing::Values(PausedChange{"Nothing", false, false}, PausedChange{"Audio", true, false},
                                           PausedChange{"Subtitles", false, true},
                                           PausedChange{"AudioAndSubtitles", true, true}),
                         [](const ::testing::TestParamInfo<PausedChange>& info) { return info.param.name; });

} // namespace
} // namespace PlayerTest
