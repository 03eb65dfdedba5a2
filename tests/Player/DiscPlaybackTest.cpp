// A DVD as a person plays it in the main window, with keys through the X
// server: the audio stream chosen holds across chapters and titles, a disc
// played to its end plays again, a paused title tells where it stands and
// moves again at once, and a menu's moved highlight comes with the next
// picture. The sound is decoded into an appsink and told apart by its
// frequency.

#include "PlayerFixture.h"

#include "Controls/wxCustomSlider.h"
#include "Player/VPMediaCtrl.h"
#include "Player/wxMediaCtrlNavigation.h"
#include "Player/wxVornMediaBackend.h"

#include "dvd/SubpictureDecoder.h"
#include "dvd_mp4/DvdPackage.h"
#include "playback/RemuxNavHelper.h"
#include "support/SoundServer.h"
#include "support/toolkit/XInput.h"

#include <gst/gst.h>

#include <wx/stattext.h>

#include <X11/keysym.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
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

// The frequency of the sound the sink plays now, from the zero crossings of
// the first channel of the buffer it renders; 0 for silence or no sound.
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
        const auto* samples = reinterpret_cast<const gint16*>(map.data);
        const std::size_t frames = map.size / (sizeof(gint16) * std::size_t(channels));
        int crossings = 0;
        int peak = 0;
        for (std::size_t i = 1; i < frames; ++i) {
            const int before = samples[(i - 1) * std::size_t(channels)];
            const int now = samples[i * std::size_t(channels)];
            peak = std::max(peak, std::abs(now));
            if ((before < 0) != (now < 0))
                ++crossings;
        }
        if (peak > 1000 && frames > 1)
            tone = crossings / 2.0 * rate / double(frames - 1);
        gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    return tone;
}

// The frames that reach the appsink "frames", in the order they come: their
// time, and whether they show the menu's highlight over the centre of one of
// its two buttons.
class ArrivingFrames {
public:
    explicit ArrivingFrames(Platform::MediaPlayer& player)
    {
        unsigned char rgb[3];
        YUVToRGB(RemuxTest::kHighlightYCrCb[0], RemuxTest::kHighlightYCrCb[1], RemuxTest::kHighlightYCrCb[2], &rgb[0],
                 &rgb[1], &rgb[2]);
        m_highlight = {rgb[2], rgb[1], rgb[0]};
        GstElement* sink = gst_bin_get_by_name(GST_BIN(player.pipeline()), "frames");
        m_pad = gst_element_get_static_pad(sink, "sink");
        gst_object_unref(sink);
        m_probe = gst_pad_add_probe(m_pad, GST_PAD_PROBE_TYPE_BUFFER, &ArrivingFrames::OnFrame, this, nullptr);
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

private:
    static GstPadProbeReturn OnFrame(GstPad* pad, GstPadProbeInfo* info, gpointer self)
    {
        static_cast<ArrivingFrames*>(self)->Take(pad, GST_PAD_PROBE_INFO_BUFFER(info));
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
        if (GST_BUFFER_PTS_IS_VALID(buffer)) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_latest = std::max(m_latest, long(GST_BUFFER_PTS(buffer) / GST_MSECOND));
        }
        GstMapInfo map;
        if (width <= 0 || height <= 0 || !gst_buffer_map(buffer, &map, GST_MAP_READ))
            return;
        // Button rectangles are in the DVD's 720 × 480 picture.
        const auto lit = [&](const RemuxTest::ButtonRect& button) {
            const std::size_t x = std::size_t((button.x1 + button.x2) / 2 * width / 720);
            const std::size_t y = std::size_t((button.y1 + button.y2) / 2 * height / 480);
            const std::size_t at = 4 * (y * std::size_t(width) + x);
            if (at + 3 > map.size)
                return false;
            for (int c = 0; c < 3; ++c) {
                if (std::abs(int(map.data[at + c]) - int(m_highlight[c])) > 8)
                    return false;
            }
            return true;
        };
        const bool first = lit(RemuxTest::kPlayButton);
        const bool second = lit(RemuxTest::kSecondButton);
        gst_buffer_unmap(buffer, &map);
        std::lock_guard<std::mutex> lock(m_lock);
        m_lit.push_back(first == second ? 0 : first ? 1 : 2);
    }

    std::vector<unsigned char> m_highlight; // blue, green, red as the frames hold them
    GstPad* m_pad = nullptr;
    gulong m_probe = 0;
    mutable std::mutex m_lock;
    std::vector<int> m_lit; // 0 neither or both, else the lit button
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

    wxVornMediaBackend* Backend() const
    {
        return window->m_mediaCtrl ? dynamic_cast<wxVornMediaBackend*>(window->m_mediaCtrl->GetMediaBackend())
                                   : nullptr;
    }

    Zida::RemuxNavHelper* NavHelper() const { return Backend() ? Backend()->GetNavHelper() : nullptr; }

    long Position() const { return window->m_mediaCtrl ? long(window->m_mediaCtrl->Tell()) : -1; }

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

// A title whose stream information is damaged (64 bytes inverted in the
// middle of its file), chosen with Return on its menu button: the person is
// told that it cannot be played and why, and the menu stays and takes the
// keys.
TEST_F(DiscPlaybackTest, ADamagedTitleChosenInTheMenuIsReportedAndTheMenuStays)
{
    OpenActiveWindow();
    window->startItemAction(Zida::ContentItemData::AccessPlay, AddDisc({}, "AV_TS/VTS_01_1.ASI"));
    ASSERT_TRUE(WaitOrExplain([&] { return MenuShows() && NavHelper()->currentButton() == 1; }));
    const std::size_t shownBefore = dialogs.messages.size();

    XInput::key(XK_Return);
    ASSERT_TRUE(MediaTest::RunUntil([&] { return dialogs.messages.size() > shownBefore; }))
        << "nothing was said; playing " << Playing() << ", navigation state "
        << (NavHelper() ? NavHelper()->navigationState() : -1);
    const wxString said = dialogs.messages.back();
    EXPECT_TRUE(said.StartsWith("The title cannot be played.\n\n")) << said;
    EXPECT_TRUE(said.Contains("stream information of the title is damaged")) << said;

    // The menu shows again, as it was, and its keys move the highlight.
    ASSERT_TRUE(WaitOrExplain([&] { return MenuShows(); }));
    EXPECT_FALSE(InLibraryView());
    XInput::key(XK_Down);
    EXPECT_TRUE(MediaTest::RunUntil([&] { return MenuShows() && NavHelper()->currentButton() == 2; }, 10))
        << "button " << NavHelper()->currentButton();
    window->Command(ID_STOP);
}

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
    Platform::MediaOutput output = MediaTest::AppSinkOutput();
    output.audioSink = "pulsesink";
    OpenActiveWindow(output);
    Zida::ContentItem* disc = AddSampleDisc();
    if (!disc)
        GTEST_SKIP() << "ffmpeg or rsvg-convert is not installed";
    window->startItemAction(Zida::ContentItemData::AccessPlay, disc);
    ASSERT_TRUE(WaitOrExplain([&] { return MenuShows(); }));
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
    // A film moves within 0.4 s; a busy machine may take a while longer.
    const auto moved = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - pressed);
    EXPECT_LT(moved.count(), 2000) << "paused at " << paused << " ms";
    // How long the pictures waited depended on the sound server's timing;
    // what made them wait is the clock they were timed by: the audio sink's,
    // which stood still for seconds after a flush or a switch of tracks.
    GstClock* clock = gst_element_get_clock(Backend()->GetMediaPlayer()->pipeline());
    GstClock* system = gst_system_clock_obtain();
    EXPECT_EQ(system, clock) << "timed by " << (clock ? GST_OBJECT_NAME(clock) : "no clock");
    if (clock)
        gst_object_unref(clock);
    gst_object_unref(system);
    window->Command(ID_STOP);
}

INSTANTIATE_TEST_SUITE_P(Changes, PausedTitleTest,
                         ::testing::Values(PausedChange{"Nothing", false, false}, PausedChange{"Audio", true, false},
                                           PausedChange{"Subtitles", false, true},
                                           PausedChange{"AudioAndSubtitles", true, true}),
                         [](const ::testing::TestParamInfo<PausedChange>& info) { return info.param.name; });

} // namespace
} // namespace PlayerTest
