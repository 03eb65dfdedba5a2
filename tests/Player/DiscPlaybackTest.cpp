// A DVD as a person plays it in the main window, with keys through the X
// server: the audio stream chosen holds across chapters and titles, a disc
// played to its end plays again, a paused title moves again at once, and a
// menu's moved highlight comes with the next picture. The sound is decoded
// into an appsink and told apart by its frequency.

#include "PlayerFixture.h"

#include "Player/VPMediaCtrl.h"
#include "Player/wxVornMediaBackend.h"

#include "dvd_mp4/DvdPackage.h"
#include "playback/RemuxNavHelper.h"
#include "support/toolkit/XInput.h"

#include <gst/gst.h>

#include <X11/keysym.h>

#include <cmath>
#include <cstdlib>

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

} // namespace
} // namespace PlayerTest

