// The paused picture on the desktop's video sink is drawn anew whenever the
// video's window changes: after a resize of the main window, and when the
// control bar hides in full screen and leaves its area to the video.

#include "PlayerFixture.h"

#include "Player/VPMediaCtrl.h"
#include "support/toolkit/XInput.h"

#include <algorithm>

namespace PlayerTest {
namespace {

class RepaintTest : public PlayerTest {
protected:
    void OpenPausedGreenFilm()
    {
        Platform::MediaOutput output;
        output.audioSink = "fakesink sync=true";
        OpenWindow(output);
        Zida::ContentItem* film = AddItem(FilmArchive(MediaTest::testMedia().greenVideo()), "green.vornvideo",
                                          Zida::ContentItem::VideoArchive);
        ASSERT_TRUE(PlayUntilPlaying(film));
        window->Command(ID_PLAY_PAUSE);
        ASSERT_TRUE(MediaTest::RunUntil([&] { return !Playing(); }));
    }

    // Whether the screen area shows only what the sink draws: the film's
    // green, or the black border around a picture the sink does not stretch
    // (points of a 7 × 7 grid, 3 pixels in from the edges); with the centre
    // green when the picture must be there.
    bool SinkDrawn(const wxRect& area, const wxString& name, bool pictureInCentre)
    {
        const wxImage shot = MediaTest::Screenshot(area, name);
        auto green = [&](int x, int y) {
            return shot.GetGreen(x, y) > 150 && shot.GetRed(x, y) < 60 && shot.GetBlue(x, y) < 60;
        };
        auto black = [&](int x, int y) {
            return std::max({shot.GetRed(x, y), shot.GetGreen(x, y), shot.GetBlue(x, y)}) < 20;
        };
        if (pictureInCentre && !green(shot.GetWidth() / 2, shot.GetHeight() / 2))
            return false;
        for (int row = 0; row < 7; ++row) {
            for (int column = 0; column < 7; ++column) {
                const int x = 3 + (shot.GetWidth() - 7) * column / 6;
                const int y = 3 + (shot.GetHeight() - 7) * row / 6;
                if (!green(x, y) && !black(x, y))
                    return false;
            }
        }
        return true;
    }

    wxRect VideoArea() const
    {
        return wxRect(window->m_mediaCtrl->GetScreenPosition(), window->m_mediaCtrl->GetClientSize());
    }
};

TEST_F(RepaintTest, APausedPictureIsDrawnAgainIntoTheResizedWindow)
{
    ASSERT_NO_FATAL_FAILURE(OpenPausedGreenFilm());
    ASSERT_TRUE(MediaTest::RunUntil([&] { return SinkDrawn(VideoArea(), "repaint_before_resize.png", true); }, 5));

    // Each change of size, larger and smaller, in turn.
    for (const wxSize& size : {wxSize(1150, 850), wxSize(700, 500), wxSize(1000, 900), wxSize(800, 560)}) {
        window->SetSize(size);
        ASSERT_TRUE(MediaTest::RunUntil([&] { return window->GetSize() == size; }))
            << "the window manager did not give the window " << size.x << " × " << size.y;
        EXPECT_TRUE(MediaTest::RunUntil([&] { return SinkDrawn(VideoArea(), "repaint_after_resize.png", true); }, 5))
            << size.x << " × " << size.y;
    }
}

TEST_F(RepaintTest, TheBarsAreaShowsThePausedVideoOnceTheBarHidesInFullScreen)
{
    ASSERT_TRUE(VornTest::XInput::available());
    ASSERT_NO_FATAL_FAILURE(OpenPausedGreenFilm());
    wxWindow* video = window->m_mediaCtrl;
    // The window's paint and the sink's drawing race: a few rounds in and out.
    for (int round = 1; round <= 3; ++round) {
        window->Command(ID_FULL_SCREEN);
        ASSERT_TRUE(MediaTest::RunUntil([&] {
            return window->IsFullScreen() && !window->m_playerControlPanel->IsShown() &&
                   window->GetSize() == wxGetDisplaySize();
        }));
        EXPECT_TRUE(MediaTest::RunUntil([&] { return SinkDrawn(VideoArea(), "repaint_full_screen.png", true); }, 5))
            << "round " << round;

        // A person moves the mouse: the bar shows below the picture.
        int step = 0;
        ASSERT_TRUE(MediaTest::RunUntil([&] {
            ++step;
            VornTest::XInput::move(video, wxPoint(200 + step % 50, 200 + step % 50));
            return window->m_playerControlPanel->IsShown();
        }));
        const wxRect bar = window->m_playerControlPanel->GetScreenRect();
        ASSERT_FALSE(bar.IsEmpty());

        // Left alone, the bar hides, and its area shows the video again.
        ASSERT_TRUE(MediaTest::RunUntil([&] { return !window->m_playerControlPanel->IsShown(); }));
        EXPECT_TRUE(MediaTest::RunUntil([&] { return SinkDrawn(bar, "repaint_bar_hidden.png", false); }, 5))
            << "round " << round;

        window->Command(ID_FULL_SCREEN);
        ASSERT_TRUE(MediaTest::RunUntil([&] { return !window->IsFullScreen(); }));
        EXPECT_TRUE(MediaTest::RunUntil([&] { return SinkDrawn(VideoArea(), "repaint_window.png", true); }, 5))
            << "round " << round;
    }
}

} // namespace
} // namespace PlayerTest
