// The picture on the desktop's video sink is fitted anew into its window
// whenever the window changes: after each resize of the main window, while
// paused, playing or at the film's end, in full screen, and when the control
// bar hides in full screen and leaves its area to the video; and drawn again
// where a closed menu lay over it.

#include "PlayerFixture.h"

#include "Controls/wxCustomSlider.h"
#include "Player/VPMediaCtrl.h"
#include "Player/wxVornMediaBackend.h"
#include "playback/RemuxNavHelper.h"
#include "support/toolkit/XInput.h"

#include <X11/keysym.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace PlayerTest {
namespace {

class RepaintTest : public PlayerTest {
protected:
    // Plays the film on the desktop's video sink.
    void OpenFilm(const std::string& mediaFile)
    {
        Platform::MediaOutput output;
        output.audioSink = "fakesink sync=true";
        OpenWindow(output);
        Zida::ContentItem* film =
            AddItem(FilmArchive(mediaFile), "film.vornvideo", Zida::ContentItem::VideoArchive);
        ASSERT_TRUE(PlayUntilPlaying(film));
    }

    void Pause()
    {
        window->Command(ID_PLAY_PAUSE);
        ASSERT_TRUE(MediaTest::RunUntil([&] { return !Playing(); }));
    }

    // The waits for a fitted picture are waits for the machine: the toolkit's
    // layout, the X server and each look at the screen take their time on a
    // busy one. A picture left fitted for an older size never fits, so the
    // generous deadline still finds it.
    //
    // Whether the video area shows the pattern film whole, fitted into it
    // with its 4 : 3 display aspect: its magenta frame just inside each edge
    // and corner of the fitted picture, the quadrants in their places, and
    // black beside the picture. A cropped picture shows the quadrants at its
    // edges; one fitted for an older size leaves black or the frame where
    // the quadrants should be. What differed is kept in `mismatch`.
    bool PatternFitted(const wxString& name)
    {
        // The picture is looked at once the video's window has the size the
        // layout gave the control; until then the toolkit is left to lay
        // the window out.
        if (!VideoWindowLaidOut()) {
            mismatch = "the video window keeps its old size";
            return false;
        }
        const wxImage shot = MediaTest::Screenshot(VideoArea(), name);
        const int width = shot.GetWidth();
        const int height = shot.GetHeight();
        const bool wide = width * 3 > height * 4;
        const wxSize fitted = wide ? wxSize(height * 4 / 3, height) : wxSize(width, width * 3 / 4);
        const wxPoint origin((width - fitted.x) / 2, (height - fitted.y) / 2);

        struct Probe {
            double x, y;  // in the fitted picture, 0 to 1
            unsigned char red, green, blue;
            const char* what;
        };
        const Probe probes[] = {
            {0.05, 0.5, 255, 0, 255, "frame left"},      {0.95, 0.5, 255, 0, 255, "frame right"},
            {0.5, 0.05, 255, 0, 255, "frame top"},       {0.5, 0.95, 255, 0, 255, "frame bottom"},
            {0.04, 0.04, 255, 0, 255, "frame top left"}, {0.96, 0.96, 255, 0, 255, "frame bottom right"},
            {0.3, 0.3, 255, 0, 0, "red quadrant"},       {0.7, 0.3, 0, 255, 0, "green quadrant"},
            {0.3, 0.7, 0, 0, 255, "blue quadrant"},      {0.7, 0.7, 255, 255, 0, "yellow quadrant"},
        };
        std::vector<std::pair<wxPoint, Probe>> points;
        for (const Probe& probe : probes)
            points.push_back({origin + wxPoint(int(probe.x * fitted.x), int(probe.y * fitted.y)), probe});
        // Beside the picture, where the window is wider or taller than it.
        const Probe black = {0, 0, 0, 0, 0, "black beside the picture"};
        if (origin.x > 6) {
            points.push_back({wxPoint(origin.x / 2, height / 2), black});
            points.push_back({wxPoint(width - origin.x / 2, height / 2), black});
        }
        if (origin.y > 6) {
            points.push_back({wxPoint(width / 2, origin.y / 2), black});
            points.push_back({wxPoint(width / 2, height - origin.y / 2), black});
        }
        for (const auto& [point, probe] : points) {
            const int red = shot.GetRed(point.x, point.y);
            const int green = shot.GetGreen(point.x, point.y);
            const int blue = shot.GetBlue(point.x, point.y);
            if (std::abs(red - probe.red) > 70 || std::abs(green - probe.green) > 70 ||
                std::abs(blue - probe.blue) > 70) {
                std::ostringstream text;
                text << probe.what << " at " << point.x << "," << point.y << " of " << width << " × " << height
                     << " is " << red << "," << green << "," << blue;
                mismatch = text.str();
                return false;
            }
        }
        return true;
    }

    // Resizes the main window through the window manager to each size in
    // turn, larger and smaller, and checks the picture after each.
    void ResizeAndCheck(const wxString& state)
    {
        for (const wxSize& size : {wxSize(1150, 850), wxSize(700, 500), wxSize(1000, 900), wxSize(800, 560)}) {
            window->SetSize(size);
            ASSERT_TRUE(MediaTest::RunUntil([&] { return window->GetSize() == size; }))
                << "the window manager did not give the window " << size.x << " × " << size.y;
            EXPECT_TRUE(MediaTest::RunUntil([&] {
                return PatternFitted(wxString::Format("repaint_fit_%s_%dx%d.png", state, size.x, size.y));
            }))
                << state << ", " << size.x << " × " << size.y << ": " << mismatch;
        }
    }

    // Whether the screen area shows only what the sink draws: the film's
    // green, or black beside the picture (points of a 7 × 7 grid, 3 pixels
    // in from the edges); with the centre green when the picture must be
    // there.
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

    bool VideoWindowLaidOut() const
    {
        GdkWindow* native = window->m_mediaCtrl->GTKGetDrawingWindow();
        return native && wxSize(gdk_window_get_width(native), gdk_window_get_height(native)) ==
                             window->m_mediaCtrl->GetClientSize();
    }

    wxRect VideoArea() const
    {
        return wxRect(window->m_mediaCtrl->GetScreenPosition(), window->m_mediaCtrl->GetClientSize());
    }

    std::string mismatch;
};

TEST_F(RepaintTest, APausedPictureIsFittedIntoTheResizedWindowAndIntoFullScreen)
{
    ASSERT_NO_FATAL_FAILURE(OpenFilm(MediaTest::testMedia().patternVideo()));
    ASSERT_NO_FATAL_FAILURE(Pause());
    EXPECT_TRUE(MediaTest::RunUntil([&] { return PatternFitted("repaint_fit_paused.png"); })) << mismatch;
    ASSERT_NO_FATAL_FAILURE(ResizeAndCheck("paused"));

    window->Command(ID_FULL_SCREEN);
    ASSERT_TRUE(MediaTest::RunUntil([&] {
        return window->IsFullScreen() && !window->m_playerControlPanel->IsShown() &&
               window->GetSize() == wxGetDisplaySize();
    }));
    EXPECT_TRUE(MediaTest::RunUntil([&] { return PatternFitted("repaint_fit_full_screen.png"); })) << mismatch;

    // Back in the window, the bar takes its place below a smaller picture.
    window->Command(ID_FULL_SCREEN);
    ASSERT_TRUE(MediaTest::RunUntil([&] { return !window->IsFullScreen(); }));
    EXPECT_TRUE(MediaTest::RunUntil([&] { return PatternFitted("repaint_fit_window.png"); })) << mismatch;
}

TEST_F(RepaintTest, APlayingPictureIsFittedIntoTheResizedWindow)
{
    ASSERT_NO_FATAL_FAILURE(OpenFilm(MediaTest::testMedia().patternVideo()));
    EXPECT_TRUE(MediaTest::RunUntil([&] { return PatternFitted("repaint_fit_playing.png"); })) << mismatch;
    ASSERT_NO_FATAL_FAILURE(ResizeAndCheck("playing"));
}

TEST_F(RepaintTest, TheLastPictureAtTheEndIsFittedIntoTheResizedWindow)
{
    ASSERT_NO_FATAL_FAILURE(OpenFilm(MediaTest::testMedia().patternVideo()));
    window->m_mediaCtrl->Seek(18000);
    ASSERT_TRUE(MediaTest::RunUntil(
        [&] { return !Playing() && window->m_timeSlider->GetValue() == window->m_timeSlider->GetMax(); }));
    ASSERT_NO_FATAL_FAILURE(ResizeAndCheck("ended"));
    // Still at the end, not started again by the new pictures.
    EXPECT_FALSE(Playing());
    EXPECT_EQ(window->m_timeSlider->GetMax(), window->m_timeSlider->GetValue());
}

TEST_F(RepaintTest, TheBarsAreaShowsThePausedVideoOnceTheBarHidesInFullScreen)
{
    ASSERT_TRUE(VornTest::XInput::available());
    ASSERT_NO_FATAL_FAILURE(OpenFilm(MediaTest::testMedia().greenVideo()));
    ASSERT_NO_FATAL_FAILURE(Pause());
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

// The share of the points of a 9 × 9 grid where the two pictures differ.
double ChangedShare(const wxImage& one, const wxImage& other)
{
    if (one.GetSize() != other.GetSize())
        return 1.0;
    int changed = 0;
    for (int row = 0; row < 9; ++row) {
        for (int column = 0; column < 9; ++column) {
            const int x = (one.GetWidth() - 1) * column / 8;
            const int y = (one.GetHeight() - 1) * row / 8;
            const int difference = std::abs(one.GetRed(x, y) - other.GetRed(x, y)) +
                                   std::abs(one.GetGreen(x, y) - other.GetGreen(x, y)) +
                                   std::abs(one.GetBlue(x, y) - other.GetBlue(x, y));
            changed += difference > 60 ? 1 : 0;
        }
    }
    return changed / 81.0;
}

// Where the menu that shows lies on the screen; empty while none shows.
wxRect ShownMenu()
{
    wxRect shown;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* node = toplevels; node; node = node->next) {
        GtkWidget* popup = GTK_WIDGET(node->data);
        GdkWindow* native = gtk_widget_get_window(popup);
        if (gtk_window_get_window_type(GTK_WINDOW(popup)) != GTK_WINDOW_POPUP || !gtk_widget_get_mapped(popup) ||
            !native || !GTK_IS_MENU(gtk_bin_get_child(GTK_BIN(popup))))
            continue;
        int x = 0, y = 0;
        gdk_window_get_origin(native, &x, &y);
        shown = wxRect(x, y, gdk_window_get_width(native), gdk_window_get_height(native));
    }
    g_list_free(toplevels);
    return shown;
}

TEST_F(RepaintTest, AClosedMenuLeavesThePausedDvdTitlesPicture)
{
    ASSERT_TRUE(VornTest::XInput::available());
    Platform::MediaOutput output;
    output.audioSink = "fakesink sync=true";
    OpenWindow(output);
    ASSERT_TRUE(MediaTest::RunUntil([&] { return window->IsActive(); }));
    ASSERT_TRUE(PlayUntilPlaying(AddDisc()));
    ASSERT_TRUE(MediaTest::RunUntil([&] { return window->m_navigation && window->m_seekingBlocked; }));
    // The menu's first button plays the first title.
    auto* backend = dynamic_cast<wxVornMediaBackend*>(window->m_mediaCtrl->GetMediaBackend());
    ASSERT_NE(nullptr, backend);
    Zida::RemuxNavHelper* navigation = backend->GetNavHelper();
    ASSERT_TRUE(MediaTest::RunUntil([&] { return navigation->currentButton() == 1; }));
    VornTest::XInput::key(XK_Return);
    ASSERT_TRUE(MediaTest::RunUntil([&] { return !navigation->isInMenu() && !window->m_seekingBlocked && Playing(); }));
    ASSERT_TRUE(MediaTest::RunUntil([&] { return window->m_mediaCtrl->Tell() >= 300; }));
    VornTest::XInput::key(XK_space);
    ASSERT_TRUE(MediaTest::RunUntil([&] { return !Playing(); }));
    ASSERT_TRUE(MediaTest::RunUntil([&] { return VideoWindowLaidOut(); }));
    const wxImage paused = MediaTest::Screenshot(VideoArea(), "repaint_dvd_paused.png");

    // The Play menu, opened by its key, hangs over the picture.
    VornTest::XInput::key(XK_p, {XK_Alt_L});
    wxRect covered;
    wxImage menu;
    ASSERT_TRUE(MediaTest::RunUntil([&] {
        covered = ShownMenu().Intersect(VideoArea());
        if (covered.IsEmpty())
            return false;
        menu = MediaTest::Screenshot(covered, "repaint_dvd_menu.png");
        const wxRect inPicture(covered.GetPosition() - VideoArea().GetPosition(), covered.GetSize());
        return ChangedShare(paused.GetSubImage(inPicture), menu) > 0.5;
    }));
    VornTest::XInput::key(XK_Escape);
    ASSERT_TRUE(MediaTest::RunUntil([&] { return ShownMenu().IsEmpty(); }));
    EXPECT_TRUE(MediaTest::RunUntil(
        [&] { return ChangedShare(menu, MediaTest::Screenshot(covered, "repaint_dvd_closed.png")) > 0.5; }, 5))
        << "the menu's picture stays over the title";
    EXPECT_FALSE(Playing());
}

} // namespace
} // namespace PlayerTest
