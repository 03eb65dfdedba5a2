// What a film shows after a person's seeks (keys, the time slider's clicks
// and drags) and after its window changes size: the picture (the counted
// film's frame number, read from screenshots of the desktop's sink, or the
// time of the picture a seek brought), the time text, the time slider and
// the chapter line all tell the same position.

#include "PlayerFixture.h"
#include "GStreamerCriticals.h"

#include "Controls/wxCustomSlider.h"
#include "Player/VPMediaCtrl.h"
#include "Player/wxVornMediaBackend.h"
#include "support/toolkit/XInput.h"

#include <Poco/Data/Session.h>

#include <wx/app.h>
#include <wx/settings.h>
#include <wx/stattext.h>

#include <X11/keysym.h>
#include <gst/video/video.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace PlayerTest {
namespace {

namespace XInput = VornTest::XInput;

// The counted film's frames last 40 ms; its chapters "Beginning" and "End"
// start at 0 and 6 s.
const int kFrameMilliseconds = 40;
const int kLastFrame = 299;
const int kLastChapterFirstFrame = 150;
const int kGoToFirstChapter = 10000 + 100 * 1 + 1;

// While it lives, the events posted on the main thread wait, as they do
// while a busy machine gives the main thread no turn to handle them.
class PostedEventsWait {
public:
    PostedEventsWait() { wxTheApp->SuspendProcessingOfPendingEvents(); }
    ~PostedEventsWait() { wxTheApp->ResumeProcessingOfPendingEvents(); }
};

// Counts the player's updates of the position it shows, ten a second
// while a film plays.
class PositionUpdates {
public:
    explicit PositionUpdates(PlayerWindow& window) : m_window(window)
    {
        m_window.Bind(wxEVT_TIMER, &PositionUpdates::OnUpdate, this, m_window.m_playbackUpdateTimer.GetId());
    }
    ~PositionUpdates()
    {
        m_window.Unbind(wxEVT_TIMER, &PositionUpdates::OnUpdate, this, m_window.m_playbackUpdateTimer.GetId());
    }
    int count() const { return m_count; }

private:
    void OnUpdate(wxTimerEvent& event)
    {
        ++m_count;
        event.Skip();
    }

    PlayerWindow& m_window;
    int m_count = 0;
};

class FilmPositionTest : public PlayerTest {
protected:
    void SetUp() override
    {
        if (!XInput::available())
            GTEST_SKIP() << "the display has no test extension";
        Platform::MediaOutput output;
        output.audioSink = "fakesink sync=true";
        OpenWindow(output);
        ASSERT_TRUE(MediaTest::RunUntil([&] { return window->IsActive(); }));
        Zida::ContentItem* film = AddItem(FilmArchive(MediaTest::testMedia().countedVideo()), "counted.vornvideo",
                                          Zida::ContentItem::VideoArchive);
        ASSERT_NE(0u, film->id);
        Poco::Data::Session session(manager->getSession());
        Poco::Int64 row = film->id;
        for (std::string title : {"Beginning", "End"}) {
            Poco::Int64 runtime = 6000;
            session << "INSERT INTO ItemChapters (item,title,runtime) VALUES(?,?,?)", Poco::Data::Keywords::use(row),
                Poco::Data::Keywords::use(title), Poco::Data::Keywords::use(runtime), Poco::Data::Keywords::now;
        }
        ASSERT_TRUE(PlayUntilPlaying(film));
        // The picture has the keys once the film plays.
        ASSERT_TRUE(MediaTest::RunUntil([&] { return wxWindow::FindFocus() == window->m_mediaCtrl; }));
    }

    // Space, and the player's state follows, with the window's controls
    // (the time slider takes clicks only while the film plays).
    void PressSpaceUntil(bool playing)
    {
        XInput::key(XK_space);
        ASSERT_TRUE(MediaTest::RunUntil(
            [&] { return Playing() == playing && window->m_timeSlider->IsEnabled() == playing; }, 10));
    }

    void PlayPast(long milliseconds)
    {
        ASSERT_TRUE(MediaTest::RunUntil([&] { return window->m_mediaCtrl->Tell() >= milliseconds; }));
    }

    // Plays on to the film's end from 10 s (Right from the start). The film
    // then stands on the last frame it showed: on a busy machine the sink
    // drops late frames, the last ones too, so that may be a few frames
    // short of the film's last.
    void PlayToTheEnd()
    {
        XInput::key(XK_Right);
        ASSERT_TRUE(MediaTest::RunUntil([&] { return window->m_mediaCtrl->Tell() >= 10000; }));
        ASSERT_TRUE(MediaTest::RunUntil(
            [&] { return !Playing() && window->m_timeSlider->GetValue() == window->m_timeSlider->GetMax(); }));
    }

    // The frame number the video's window shows; -1 until the window has
    // the size the layout gave the control, or without a counted frame.
    int ShownFrame(const wxString& name)
    {
        GdkWindow* native = window->m_mediaCtrl->GTKGetDrawingWindow();
        const wxSize client = window->m_mediaCtrl->GetClientSize();
        if (!native || wxSize(gdk_window_get_width(native), gdk_window_get_height(native)) != client)
            return -1;
        return MediaTest::CountedFrame(
            MediaTest::Screenshot(wxRect(window->m_mediaCtrl->GetScreenPosition(), client), name));
    }

    Platform::MediaPlayer* Player() const
    {
        auto* backend = dynamic_cast<wxVornMediaBackend*>(window->m_mediaCtrl->GetMediaBackend());
        return backend ? backend->GetMediaPlayer() : nullptr;
    }

    // The size of the last picture the video sink was given; empty before
    // the first.
    wxSize LastDrawnSize() const
    {
        if (!Player())
            return wxSize();
        GstSample* sample = nullptr;
        g_object_get(Player()->pipeline(), "sample", &sample, nullptr);
        if (!sample)
            return wxSize();
        wxSize size;
        GstVideoInfo info;
        if (gst_video_info_from_caps(&info, gst_sample_get_caps(sample)))
            size = wxSize(GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info));
        gst_sample_unref(sample);
        return size;
    }

    // The frame shown when the sink has taken the picture for the control's
    // present size; -1 before. The sink takes it a moment before it reaches
    // the screen, and meanwhile the window may still show the picture drawn
    // for the old size, cut to the new one, which reads as another frame.
    int FrameForTheSize(const wxString& name)
    {
        return LastDrawnSize() == window->m_mediaCtrl->GetClientSize() ? ShownFrame(name) : -1;
    }

    // The frame shown once the sink has drawn the picture for the control's
    // present size; -1 when it never did.
    int FrameDrawnForTheSize(const wxString& name)
    {
        int frame = -1;
        MediaTest::RunUntil([&] {
            frame = FrameForTheSize(name);
            return frame >= 0;
        }, 10);
        if (frame < 0) {
            std::ostringstream seen;
            seen << "the sink drew " << LastDrawnSize().x << " × " << LastDrawnSize().y << " for "
                 << window->m_mediaCtrl->GetClientSize().x << " × " << window->m_mediaCtrl->GetClientSize().y
                 << ", frame " << ShownFrame(name);
            ADD_FAILURE() << seen.str();
        }
        return frame;
    }

    // Whether picture, time text, slider and chapter line show the frame.
    bool ShowsFrame(int frame, const wxString& name)
    {
        const int milliseconds = frame * kFrameMilliseconds;
        const wxString time = wxString::Format("0:%02d / 0:12", milliseconds / 1000);
        const int slider = milliseconds / 100;
        const wxString chapter = milliseconds < 6000 ? "Chapter 1: Beginning" : "Chapter 2: End";
        const int shown = ShownFrame(name);
        std::ostringstream seen;
        seen << "frame " << shown << " under \"" << window->m_timeText->GetLabel() << "\", slider "
             << window->m_timeSlider->GetValue() << ", \"" << window->m_statusText->GetLabel() << "\"";
        mismatch = seen.str();
        return shown == frame && window->m_timeText->GetLabel() == time &&
               window->m_timeSlider->GetValue() == slider && window->m_statusText->GetLabel() == chapter;
    }

    // Whether the time slider's thumb stands within one step of the
    // slider's value from the point.
    bool ThumbUnder(const wxPoint& at) const
    {
        wxCustomSlider* slider = window->m_timeSlider;
        const int unit = slider->GetClientSize().x / std::max(slider->GetMax(), 1) + 1;
        return std::abs(slider->GetFilledWidth() - at.x) <= unit;
    }

    // Takes the time slider's thumb, moves it to the point of the slider and
    // lets go there. Busy, the slider's own notices of the drag wait while
    // the thumb is held there until the position shown each tenth of a
    // second has come again, as on a machine too busy to handle them first.
    void DragThumb(const wxPoint& to, bool busy)
    {
        wxCustomSlider* slider = window->m_timeSlider;
        const wxRect thumb = slider->GetThumbRect();
        const wxPoint from(thumb.x + thumb.width / 2, to.y);
        std::optional<PostedEventsWait> waiting;
        if (busy)
            waiting.emplace();
        XInput::press(slider, from);
        ASSERT_TRUE(MediaTest::RunUntil([&] { return slider->IsDragging(); }, 10));
        const int steps = 8;
        for (int step = 1; step <= steps; ++step) {
            const wxPoint at(from.x + (to.x - from.x) * step / steps, to.y);
            XInput::move(slider, at);
            ASSERT_TRUE(MediaTest::RunUntil([&] { return ThumbUnder(at); }, 10))
                << "thumb at " << slider->GetFilledWidth() << ", pointer at " << at.x;
        }
        if (busy) {
            const PositionUpdates updates(*window);
            ASSERT_TRUE(MediaTest::RunUntil([&] { return updates.count() > 0; }, 10)) << "no position shown";
            ASSERT_TRUE(ThumbUnder(to)) << "the position shown took the thumb to " << slider->GetFilledWidth()
                                        << ", the pointer holds it at " << to.x;
            waiting.reset();
        }
        XInput::release();
        ASSERT_TRUE(MediaTest::RunUntil([&] { return !slider->IsDragging(); }, 10));
    }

    std::string mismatch;
};

// The colour of the time slider's filled part on the screen.
wxColour FilledColour(wxCustomSlider* slider, const wxString& name)
{
    const wxImage shot = MediaTest::Screenshot(wxRect(slider->GetScreenPosition(), slider->GetClientSize()), name);
    const int x = std::max(slider->GetFilledWidth() / 2, 3);
    const int y = shot.GetHeight() / 2;
    return wxColour(shot.GetRed(x, y), shot.GetGreen(x, y), shot.GetBlue(x, y));
}

bool SameColour(const wxColour& one, const wxColour& other)
{
    return std::abs(one.Red() - other.Red()) < 40 && std::abs(one.Green() - other.Green()) < 40 &&
           std::abs(one.Blue() - other.Blue()) < 40;
}

bool Grey(const wxColour& colour)
{
    return std::max({colour.Red(), colour.Green(), colour.Blue()}) -
               std::min({colour.Red(), colour.Green(), colour.Blue()}) < 25;
}

// Paused, the slider takes no clicks, and shows it: its filled part is grey,
// no longer the colour of a control in use.
TEST_F(FilmPositionTest, TheTimeSliderLooksDisabledWhilePaused)
{
    wxCustomSlider* slider = window->m_timeSlider;
    const wxColour highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    ASSERT_FALSE(Grey(highlight));
    ASSERT_NO_FATAL_FAILURE(PlayPast(3000));
    EXPECT_TRUE(MediaTest::RunUntil(
        [&] { return slider->IsEnabled() && SameColour(FilledColour(slider, "slider_playing.png"), highlight); }));
    ASSERT_NO_FATAL_FAILURE(PressSpaceUntil(false));
    EXPECT_TRUE(MediaTest::RunUntil([&] { return Grey(FilledColour(slider, "slider_paused.png")); }, 5));
    ASSERT_NO_FATAL_FAILURE(PressSpaceUntil(true));
    EXPECT_TRUE(MediaTest::RunUntil([&] { return SameColour(FilledColour(slider, "slider_playing.png"), highlight); }));
}

// Seeks a person makes on a film paused at a time, each with the frame it
// must show.
struct SeekStep {
    std::function<void(PlayerWindow&)> seek;
    int frame;
};

struct SeekCase {
    const char* name;
    long pauseAt;  // milliseconds
    std::vector<SeekStep> steps;
};

void PressLeft(PlayerWindow&)
{
    XInput::key(XK_Left);
}

void PressRight(PlayerWindow&)
{
    XInput::key(XK_Right);
}

void PressPrevious(PlayerWindow&)
{
    XInput::key(XK_b, {XK_Control_L});
}

const SeekCase kSeekCases[] = {
    {"ArrowsWhilePaused", 3000, {{PressLeft, 0}, {PressRight, 250}}},
    {"GoToBeginningWhilePaused", 8000, {{[](PlayerWindow& window) { window.Command(kGoToFirstChapter); }, 0}}},
};

class FilmSeekTest : public FilmPositionTest, public ::testing::WithParamInterface<SeekCase> {};

TEST_P(FilmSeekTest, EachSeekShowsItsPositionEverywhere)
{
    const SeekCase& test = GetParam();
    ASSERT_NO_FATAL_FAILURE(PlayPast(test.pauseAt));
    ASSERT_NO_FATAL_FAILURE(PressSpaceUntil(false));
    for (const SeekStep& step : test.steps) {
        step.seek(*window);
        EXPECT_TRUE(MediaTest::RunUntil([&] { return ShowsFrame(step.frame, "film_seek.png"); }, 10))
            << "frame " << step.frame << " expected, " << mismatch;
    }
    // A seek moves the paused film, it does not start it.
    EXPECT_FALSE(Playing());
}

INSTANTIATE_TEST_SUITE_P(Seeks, FilmSeekTest, ::testing::ValuesIn(kSeekCases),
                         [](const ::testing::TestParamInfo<SeekCase>& info) { return std::string(info.param.name); });

// A chapter a person chooses at the film's end, with the frame it starts at.
struct EndChoice {
    const char* name;
    std::function<void(PlayerWindow&)> choose;
};

const EndChoice kEndChoices[] = {
    {"Previous", PressPrevious},
    {"GoToEnd", [](PlayerWindow& window) { window.Command(kGoToFirstChapter + 1); }},
};

class FilmEndChoiceTest : public FilmPositionTest, public ::testing::WithParamInterface<EndChoice> {};

// At the end the film stands on the last frame it showed; the chapter
// chosen there plays from its start, as it does when chosen while the film
// plays, and the time text, the slider and the chapter line follow it from
// there.
TEST_P(FilmEndChoiceTest, PlaysTheChapterChosen)
{
    ASSERT_NO_FATAL_FAILURE(PlayToTheEnd());
    // Taken for the chosen chapter's playback, an end picture short of the
    // last frame is one the film could never move on past.
    const int ended = FrameDrawnForTheSize("film_end_choice.png");
    ASSERT_GT(ended, kLastChapterFirstFrame) << "the end shows no frame of the last chapter";
    GetParam().choose(*window);
    int first = -1;
    EXPECT_TRUE(MediaTest::RunUntil([&] {
        first = ShownFrame("film_end_choice.png");
        return Playing() && window->m_timeSlider->IsEnabled() && first >= kLastChapterFirstFrame && first < ended;
    }, 10)) << "playing: " << Playing() << ", frame " << first << ", ended on frame " << ended;
    // It moves on, and what the window tells moves with it.
    EXPECT_TRUE(MediaTest::RunUntil([&] {
        const int frame = ShownFrame("film_end_choice.png");
        if (frame <= first || frame >= kLastFrame)
            return false;
        const int seconds = window->m_timeSlider->GetValue() / 10;
        return seconds >= kLastChapterFirstFrame * kFrameMilliseconds / 1000 && seconds < 12 &&
               window->m_timeText->GetLabel() == wxString::Format("0:%02d / 0:12", seconds) &&
               window->m_statusText->GetLabel() == "Chapter 2: End";
    }, 10)) << "\"" << window->m_timeText->GetLabel() << "\", slider " << window->m_timeSlider->GetValue() << ", \""
             << window->m_statusText->GetLabel() << "\"";
}

INSTANTIATE_TEST_SUITE_P(Choices, FilmEndChoiceTest, ::testing::ValuesIn(kEndChoices),
                         [](const ::testing::TestParamInfo<EndChoice>& info) { return std::string(info.param.name); });

} // namespace
} // namespace PlayerTest

namespace PlayerTest {
namespace {

// A change of the video window's size while the film stands at its end.
struct SizeChange {
    const char* name;
    std::function<bool(PlayerWindow&)> change;  // false when it did not happen
};

bool EnterFullScreen(PlayerWindow& window)
{
    window.Command(ID_FULL_SCREEN);
    // The bar hides at once in full screen and leaves its place to the picture.
    return MediaTest::RunUntil([&] {
        return window.IsFullScreen() && !window.m_playerControlPanel->IsShown() &&
               window.GetSize() == wxGetDisplaySize();
    });
}

const SizeChange kSizeChanges[] = {
    {"Resize",
     [](PlayerWindow& window) {
         window.SetSize(wxSize(800, 560));
         return MediaTest::RunUntil([&] { return window.GetSize() == wxSize(800, 560); });
     }},
    {"FullScreenBarHides", EnterFullScreen},
    {"EscapeFromFullScreen",
     [](PlayerWindow& window) {
         if (!EnterFullScreen(window))
             return false;
         XInput::key(XK_Escape);
         return MediaTest::RunUntil([&] { return !window.IsFullScreen() && window.m_playerControlPanel->IsShown(); });
     }},
};

class FilmEndSizeTest : public FilmPositionTest, public ::testing::WithParamInterface<SizeChange> {};

TEST_P(FilmEndSizeTest, TheLastFrameStaysAfterTheWindowChanges)
{
    ASSERT_NO_FATAL_FAILURE(PlayToTheEnd());
    const int ended = FrameDrawnForTheSize("film_end.png");
    ASSERT_GT(ended, kLastChapterFirstFrame) << "the end shows no frame of the last chapter";
    ASSERT_TRUE(GetParam().change(*window));
    int shown = -1;
    EXPECT_TRUE(MediaTest::RunUntil([&] {
        shown = FrameForTheSize("film_end_changed.png");
        return shown == ended;
    }, 10)) << "ended on frame " << ended << ", shows frame " << shown << " (-1: no picture drawn for the new size)";
    EXPECT_FALSE(Playing());
}

INSTANTIATE_TEST_SUITE_P(Changes, FilmEndSizeTest, ::testing::ValuesIn(kSizeChanges),
                         [](const ::testing::TestParamInfo<SizeChange>& info) { return std::string(info.param.name); });

} // namespace
} // namespace PlayerTest

namespace PlayerTest {
namespace {

// Where a flushing seek landed: the stream time of the first picture the
// video sink gets after the flush.
class SeekLanding {
public:
    explicit SeekLanding(Platform::MediaPlayer& player)
    {
        GstElement* sink = nullptr;
        g_object_get(player.pipeline(), "video-sink", &sink, nullptr);
        m_pad = gst_element_get_static_pad(sink, "sink");
        gst_object_unref(sink);
        gst_segment_init(&m_segment, GST_FORMAT_TIME);
        m_probe = gst_pad_add_probe(m_pad,
                                    GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM |
                                                    GST_PAD_PROBE_TYPE_EVENT_FLUSH),
                                    &SeekLanding::OnData, this, nullptr);
    }
    ~SeekLanding()
    {
        gst_pad_remove_probe(m_pad, m_probe);
        gst_object_unref(m_pad);
    }

    // Milliseconds; -1 until a picture came after a flush.
    long Landed() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_landed;
    }

private:
    static GstPadProbeReturn OnData(GstPad*, GstPadProbeInfo* info, gpointer self)
    {
        auto* landing = static_cast<SeekLanding*>(self);
        std::lock_guard<std::mutex> lock(landing->m_lock);
        if (GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info); event && (info->type & GST_PAD_PROBE_TYPE_EVENT_BOTH)) {
            if (GST_EVENT_TYPE(event) == GST_EVENT_FLUSH_STOP) {
                landing->m_flushed = true;
                landing->m_landed = -1;
            } else if (GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT) {
                gst_event_copy_segment(event, &landing->m_segment);
            }
        } else if (GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info); buffer && landing->m_flushed) {
            const guint64 time = gst_segment_to_stream_time(&landing->m_segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
            if (GST_CLOCK_TIME_IS_VALID(time)) {
                landing->m_landed = long(time / GST_MSECOND);
                landing->m_flushed = false;
            }
        }
        return GST_PAD_PROBE_OK;
    }

    GstPad* m_pad = nullptr;
    gulong m_probe = 0;
    mutable std::mutex m_lock;
    GstSegment m_segment;
    bool m_flushed = false;
    long m_landed = -1;
};

// How a person reaches a point of the time slider: a click there, or a drag
// of the thumb, also on a busy machine.
enum class Reach { Click, Drag, DragWhileBusy };

// Where a person lets go of the time slider while the film plays: the value
// (tenths of a second) of the slider's point, and how it was reached.
struct SliderRelease {
    const char* name;
    int value;
    Reach reach;
};

const SliderRelease kReleases[] = {
    {"ClickAt4Point2Seconds", 42, Reach::Click},
    {"ClickAt6Point9Seconds", 69, Reach::Click},
    {"DragTo9Point5Seconds", 95, Reach::Drag},
    {"DragTo8Point1SecondsWhileBusy", 81, Reach::DragWhileBusy},
};

class FilmSliderTest : public FilmPositionTest, public ::testing::WithParamInterface<SliderRelease> {
public:
    void OnRelease(wxScrollEvent& event)
    {
        released = event.GetPosition();
        event.Skip();
    }

protected:
    int released = -1;
};

// The film plays on from the picture of the time the slider was let go at,
// and the thumb stays there.
TEST_P(FilmSliderTest, TheSeekLandsWhereTheSliderWasLetGo)
{
    ASSERT_NO_FATAL_FAILURE(PlayPast(500));
    wxCustomSlider* slider = window->m_timeSlider;
    const int value = GetParam().value;
    // The first point of the slider that stands for the value.
    const wxPoint at((value * slider->GetClientSize().x + slider->GetMax() - 1) / slider->GetMax(),
                     slider->GetClientSize().y / 2);
    slider->Bind(wxEVT_SCROLL_THUMBRELEASE, &FilmSliderTest::OnRelease, this);
    SeekLanding landing(*Player());
    if (GetParam().reach == Reach::Click) {
        XInput::click(slider, at);
    } else {
        ASSERT_NO_FATAL_FAILURE(DragThumb(at, GetParam().reach == Reach::DragWhileBusy));
    }
    const bool landed = MediaTest::RunUntil([&] { return released >= 0 && landing.Landed() >= 0; }, 10);
    const int thumb = slider->GetValue();
    slider->Unbind(wxEVT_SCROLL_THUMBRELEASE, &FilmSliderTest::OnRelease, this);
    ASSERT_TRUE(landed) << "let go at " << released;
    ASSERT_EQ(value, released) << "the slider's point at " << at.x << " stands for another value";
    EXPECT_GE(landing.Landed(), value * 100L);
    EXPECT_LT(landing.Landed(), value * 100L + kFrameMilliseconds);
    EXPECT_GE(thumb, value) << "the thumb went back";
}

INSTANTIATE_TEST_SUITE_P(Releases, FilmSliderTest, ::testing::ValuesIn(kReleases),
                         [](const ::testing::TestParamInfo<SliderRelease>& info) { return std::string(info.param.name); });

// Right within the film's last 10 s seeks to its end, whether the film
// plays or is paused.
struct SeekToTheEnd {
    const char* name;
    bool paused;
};

class FilmSeekToTheEndTest : public FilmPositionTest, public ::testing::WithParamInterface<SeekToTheEnd> {};

// The film stands at its end as when it played there: its last picture
// under "0:12 / 0:12", also after a resize, quietly (no warning of
// GStreamer's), and Space plays it again from its start.
TEST_P(FilmSeekToTheEndTest, ShowsTheLastPictureAndSpacePlaysFromTheStart)
{
    ASSERT_NO_FATAL_FAILURE(PlayPast(3000));
    if (GetParam().paused) {
        ASSERT_NO_FATAL_FAILURE(PressSpaceUntil(false));
    }
    {
        MediaTest::GStreamerCriticals messages(true);
        XInput::key(XK_Right);
        int frame = -1;
        EXPECT_TRUE(MediaTest::RunUntil([&] {
            frame = FrameForTheSize("film_seek_end.png");
            return !Playing() && frame == kLastFrame && window->m_timeText->GetLabel() == "0:12 / 0:12" &&
                   window->m_timeSlider->GetValue() == window->m_timeSlider->GetMax() &&
                   window->m_statusText->GetLabel() == "Chapter 2: End";
        }, 10)) << "frame " << frame << " under \"" << window->m_timeText->GetLabel() << "\", slider "
                << window->m_timeSlider->GetValue() << ", \"" << window->m_statusText->GetLabel()
                << "\", playing: " << Playing();
        // A new size draws that picture again.
        window->SetSize(wxSize(800, 560));
        EXPECT_TRUE(MediaTest::RunUntil([&] {
            frame = FrameForTheSize("film_seek_end_resized.png");
            return frame == kLastFrame;
        }, 10)) << "frame " << frame << " after the resize";
        EXPECT_EQ(0, messages.count()) << messages.first();
    }
    MediaTest::GStreamerCriticals messages(true);
    ASSERT_NO_FATAL_FAILURE(PressSpaceUntil(true));
    int frame = -1;
    EXPECT_TRUE(MediaTest::RunUntil([&] {
        frame = ShownFrame("film_seek_end_again.png");
        return frame > 0 && frame < kLastChapterFirstFrame;
    }, 10)) << "frame " << frame << " under \"" << window->m_timeText->GetLabel() << "\"";
    EXPECT_EQ(0, messages.count()) << messages.first();
}

INSTANTIATE_TEST_SUITE_P(States, FilmSeekToTheEndTest,
                         ::testing::Values(SeekToTheEnd{"Playing", false}, SeekToTheEnd{"Paused", true}),
                         [](const ::testing::TestParamInfo<SeekToTheEnd>& info) { return std::string(info.param.name); });

} // namespace
} // namespace PlayerTest
