// The player on the desktop's video sink in a window manager's screen: the
// picture in the window, again after a stop, and full screen in and out.

#include "PlayerFixture.h"

#include "Player/VPMediaCtrl.h"
#include "item/Bookmark.h"
#include "Controls/wxCustomSlider.h"

#include <wx/dcscreen.h>

namespace PlayerTest {
namespace {

Platform::MediaOutput DesktopOutput()
{
    Platform::MediaOutput output;
    output.audioSink = "fakesink sync=true";
    return output;
}

class ScreenTest : public PlayerTest {
protected:
    // Points of the control's picture whose colour is no grey: the test
    // video's colour bars, never the black control nor the window's grey.
    int ColouredProbes(const wxString& name)
    {
        const wxRect area(window->m_mediaCtrl->GetScreenPosition(), window->m_mediaCtrl->GetClientSize());
        const wxImage shot = MediaTest::Screenshot(area, name);
        int coloured = 0;
        for (int row = 1; row < 8; ++row) {
            for (int column = 1; column < 8; ++column) {
                const int x = shot.GetWidth() * column / 8;
                const int y = shot.GetHeight() * row / 8;
                const int r = shot.GetRed(x, y), g = shot.GetGreen(x, y), b = shot.GetBlue(x, y);
                coloured += std::max({r, g, b}) - std::min({r, g, b}) > 60 ? 1 : 0;
            }
        }
        return coloured;
    }

    void Escape()
    {
        wxKeyEvent escape(wxEVT_CHAR_HOOK);
        escape.m_keyCode = WXK_ESCAPE;
        escape.m_uniChar = WXK_ESCAPE;
        window->OnCharHook(escape);
    }
};

TEST_F(ScreenTest, EachPlaybackShowsItsPictureInTheWindow)
{
    OpenWindow(DesktopOutput());
    Zida::ContentItem* film = AddFilm();
    for (const char* shot : {"player_tests_first_playback.png", "player_tests_second_playback.png"}) {
        ASSERT_TRUE(PlayUntilPlaying(film)) << shot;
        ASSERT_TRUE(MediaTest::RunUntil([&] { return window->m_mediaCtrl->Tell() > 500; })) << shot;
        window->Command(ID_PLAY_PAUSE);
        ASSERT_TRUE(MediaTest::RunUntil([&] { return !Playing(); }));
        // The sink scales the picture to the control once it learns its
        // size; the colour bars cover a good part of the probes either way.
        EXPECT_TRUE(MediaTest::RunUntil([&] { return ColouredProbes(shot) >= 8; }, 5)) << shot;
        // The whole window, for a person to look at.
        MediaTest::Screenshot(window->GetScreenRect(), wxString("player_tests_window_") + shot);
        window->Command(ID_STOP);
        ASSERT_TRUE(InLibraryView());
        // The next playback starts without the resume prompt.
        film->setResumeBookmark(Zida::Bookmark());
    }
}

TEST_F(ScreenTest, FullScreenHidesTheBarAndEscapeLeavesIt)
{
    OpenWindow(DesktopOutput());
    // Full screen is for a playback.
    EXPECT_FALSE(window->m_menubar->IsEnabled(ID_FULL_SCREEN));
    ASSERT_TRUE(PlayUntilPlaying(AddFilm()));
    EXPECT_TRUE(window->m_menubar->IsEnabled(ID_FULL_SCREEN));
    ASSERT_FALSE(window->IsFullScreen());

    window->Command(ID_FULL_SCREEN);
    ASSERT_TRUE(MediaTest::RunUntil([&] { return window->IsFullScreen(); }));
    ASSERT_TRUE(MediaTest::RunUntil([&] { return !window->m_playerControlPanel->IsShown(); }));
    EXPECT_FALSE(window->m_controlsSeparator->IsShown());
    const wxSize screen = wxGetDisplaySize();
    EXPECT_TRUE(MediaTest::RunUntil([&] { return window->GetSize() == screen; }));

    Escape();
    ASSERT_TRUE(MediaTest::RunUntil([&] { return !window->IsFullScreen(); }));
    ASSERT_TRUE(MediaTest::RunUntil([&] { return window->m_playerControlPanel->IsShown(); }));
    EXPECT_TRUE(window->m_controlsSeparator->IsShown());

    // Stopping in full screen leaves it.
    window->Command(ID_FULL_SCREEN);
    ASSERT_TRUE(MediaTest::RunUntil([&] { return window->IsFullScreen(); }));
    window->Command(ID_STOP);
    EXPECT_TRUE(MediaTest::RunUntil([&] { return !window->IsFullScreen(); }));
    EXPECT_TRUE(MediaTest::RunUntil([&] { return window->m_playerControlPanel->IsShown(); }));
    EXPECT_TRUE(window->m_controlsSeparator->IsShown());
}

TEST_F(ScreenTest, DestroyingThePlayingWindowAsksNothingAndClosesNothing)
{
    OpenWindow(DesktopOutput());
    ASSERT_TRUE(PlayUntilPlaying(AddFilm()));
    // A window started for a file from outside closes when playback ends,
    // but not while it is being destroyed.
    window->m_hideApplication = true;
    bool closed = false;
    window->Bind(wxEVT_CLOSE_WINDOW, [&](wxCloseEvent& event) {
        closed = true;
        event.Skip();
    });
    delete window;
    window = nullptr;
    MediaTest::RunUntil([] { return false; }, 0);
    EXPECT_FALSE(closed);
    EXPECT_TRUE(dialogs.messages.empty());
}

} // namespace
} // namespace PlayerTest
