// What a paused or ended film shows after a person's seeks and after its
// window changes size: the picture (the counted film's frame number, read
// from screenshots of the desktop's sink), the time text, the time slider
// and the chapter line all tell the same position.

#include "PlayerFixture.h"

#include "Controls/wxCustomSlider.h"
#include "Player/VPMediaCtrl.h"
#include "support/toolkit/XInput.h"

#include <Poco/Data/Session.h>

#include <wx/settings.h>
#include <wx/stattext.h>

#include <X11/keysym.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace PlayerTest {
namespace {

namespace XInput = VornTest::XInput;

// The counted film's frames last 40 ms; its chapters "Beginning" and "End"
// start at 0 and 6 s.
const int kFrameMilliseconds = 40;
const int kGoToFirstChapter = 10000 + 100 * 1 + 1;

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

    // Plays on to the film's end from 10 s (Right from the start).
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

// Seeks a person makes on a film paused at a time, or at its end, each with
// the frame it must show.
struct SeekStep {
    std::function<void(PlayerWindow&)> seek;
    int frame;
};

struct SeekCase {
    const char* name;
    long pauseAt;  // milliseconds; -1 plays to the end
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
    {"PreviousAtTheEnd", -1, {{PressPrevious, 150}}},
    {"GoToEndAtTheEnd", -1, {{[](PlayerWindow& window) { window.Command(kGoToFirstChapter + 1); }, 150}}},
};

class FilmSeekTest : public FilmPositionTest, public ::testing::WithParamInterface<SeekCase> {};

TEST_P(FilmSeekTest, EachSeekShowsItsPositionEverywhere)
{
    const SeekCase& test = GetParam();
    if (test.pauseAt < 0) {
        ASSERT_NO_FATAL_FAILURE(PlayToTheEnd());
    } else {
        ASSERT_NO_FATAL_FAILURE(PlayPast(test.pauseAt));
        ASSERT_NO_FATAL_FAILURE(PressSpaceUntil(false));
    }
    for (const SeekStep& step : test.steps) {
        step.seek(*window);
        EXPECT_TRUE(MediaTest::RunUntil([&] { return ShowsFrame(step.frame, "film_seek.png"); }, 10))
            << "frame " << step.frame << " expected, " << mismatch;
    }
    // A seek moves the film, it does not start it.
    EXPECT_FALSE(Playing());
}

INSTANTIATE_TEST_SUITE_P(Seeks, FilmSeekTest, ::testing::ValuesIn(kSeekCases),
                         [](const ::testing::TestParamInfo<SeekCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace PlayerTest

