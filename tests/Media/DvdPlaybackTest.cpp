// DVD-Video through the backend: the remux navigation helper publishes the
// synthetic disc's menu and titles on the playback server, the backend plays
// them and composes the menu's sub-picture into the frames an appsink takes.

#include "GStreamerCriticals.h"
#include "MediaTestSupport.h"

#include "Player/NavHelperOverlayControl.h"
#include "Player/wxMediaCtrlNavigation.h"
#include "EmbeddedRZK/remux/RemuxDisc.h"
#include "net/URI.h"
#include "playback/RemuxNavHelper.h"
#include "Components/ResourceUtil.h"

#include <gst/gst.h>

namespace MediaTest {
namespace {

// The frame's picture is 320 × 240; the DVD's, which button rectangles and
// the sub-picture use, 720 × 480.
wxPoint FramePoint(int dvdX, int dvdY)
{
    return wxPoint(dvdX * 320 / 720, dvdY * 240 / 480);
}

wxPoint Centre(const RemuxTest::ButtonRect& button)
{
    return wxPoint((button.x1 + button.x2) / 2, (button.y1 + button.y2) / 2);
}

class DvdPlaybackTest : public MediaBackendTest {
protected:
    virtual Platform::MediaOutput Output() const { return AppSinkOutput(); }

    void SetUp() override
    {
        CreateControl(Output());
        // As the main window does: play once the media is loaded.
        ctrl->Bind(wxEVT_MEDIA_LOADED, [this](wxMediaEvent& event) {
            ctrl->Play();
            event.Skip();
        });
        RemuxTest::DiscOptions options;
        options.playable = true;
        disc = AddItem(RemuxTest::buildDisc(options), "disc.vorndvd", Zida::ContentItem::DVDVideo);
    }

    std::string DiscURI() const
    {
        Zida::URI uri;
        uri.setScheme("contentitem");
        uri.setPath(disc->localFileName());
        return uri.toString();
    }

    bool LoadMenu()
    {
        return ctrl->Load(wxURI(DiscURI())) &&
               RunUntil([&] { return log.Last(wxEVT_MEDIA_DVD_DOMAIN_CHANGE) == 2; });
    }

    // The colour of the menu's highlight, as the helper decoded it (blue,
    // green, red as the frame stores them).
    bool HighlightColour(unsigned char bgr[3])
    {
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        backend->GetNavHelper()->getSubpictureData(&pixels, width, height);
        if (!pixels)
            return false;
        const wxPoint at = Centre(RemuxTest::kPlayButton);
        const unsigned char* pixel = pixels + 4 * (at.y * width + at.x);
        if (pixel[3] != 255)
            return false;
        bgr[0] = pixel[2];
        bgr[1] = pixel[1];
        bgr[2] = pixel[0];
        return true;
    }

    // Whether the last frame shows the colour at the DVD point.
    bool FrameShows(const unsigned char bgr[3], int dvdX, int dvdY)
    {
        std::vector<unsigned char> frame;
        int width = 0;
        int height = 0;
        if (!LastFrame(frame, width, height) || width != 320 || height != 240)
            return false;
        const wxPoint at = FramePoint(dvdX, dvdY);
        const unsigned char* pixel = &frame[4 * (at.y * width + at.x)];
        for (int c = 0; c < 3; ++c) {
            if (std::abs(int(pixel[c]) - int(bgr[c])) > 3)
                return false;
        }
        return true;
    }

    bool ButtonLit(const unsigned char bgr[3], const RemuxTest::ButtonRect& button)
    {
        const wxPoint centre = Centre(button);
        return FrameShows(bgr, centre.x, centre.y);
    }

    // A control point over a DVD point.
    wxPoint ControlPoint(const wxPoint& dvd) const
    {
        const wxRect picture = backend->GetOverlay()->GetPictureRect();
        return wxPoint(picture.x + dvd.x * picture.width / 720, picture.y + dvd.y * picture.height / 480);
    }

    // Whether the control kept the key (did not pass it on).
    bool SendKey(int code, bool control = false)
    {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        event.m_controlDown = control;
        event.SetEventObject(ctrl);
        return ctrl->ProcessWindowEvent(event);
    }

    void SendClick(const wxPoint& at)
    {
        wxMouseEvent event(wxEVT_LEFT_DOWN);
        event.m_x = at.x;
        event.m_y = at.y;
        event.m_leftDown = true;
        event.SetEventObject(ctrl);
        ctrl->ProcessWindowEvent(event);
    }

    Zida::ContentItem* disc = nullptr;
};

TEST_F(DvdPlaybackTest, MenuHighlightIsInTheFramesAndAButtonPlaysItsTitle)
{
    ASSERT_TRUE(LoadMenu());
    EXPECT_EQ(1, log.Count(wxEVT_MEDIA_NAVIGATION_AVAILABLE));
    EXPECT_EQ(-1, log.Last(wxEVT_MEDIA_DVD_TITLE_CHANGE));
    ASSERT_TRUE(RunUntil([&] { return ctrl->GetState() == wxMEDIASTATE_PLAYING; }));

    // The still menu's sound is played, not dropped as a preview track.
    EXPECT_EQ(2, backend->GetMediaPlayer()->audioTrackCount());

    unsigned char highlight[3];
    ASSERT_TRUE(RunUntil([&] { return HighlightColour(highlight); }));
    ASSERT_TRUE(RunUntil([&] { return ButtonLit(highlight, RemuxTest::kPlayButton); }));
    EXPECT_FALSE(ButtonLit(highlight, RemuxTest::kSecondButton));
    EXPECT_FALSE(FrameShows(highlight, 600, 40)); // the video, outside every button

    // The menu's two seconds of video are over: the held picture is drawn
    // again with the new highlight, and the still waits for a choice.
    ASSERT_TRUE(RunUntil([&] { return ctrl->Tell() > 2500; }));
    SendKey(WXK_DOWN);
    ASSERT_TRUE(RunUntil([&] { return ButtonLit(highlight, RemuxTest::kSecondButton); }));
    EXPECT_FALSE(ButtonLit(highlight, RemuxTest::kPlayButton));
    EXPECT_EQ(0, log.Count(wxEVT_MEDIA_FINISHED));
    EXPECT_EQ(Zida::RemuxNavHelper::Playing, backend->GetNavHelper()->navigationState());

    // A click on the first button plays title 1.
    SendClick(ControlPoint(Centre(RemuxTest::kPlayButton)));
    ASSERT_TRUE(RunUntil([&] { return log.Last(wxEVT_MEDIA_DVD_TITLE_CHANGE) == 1; }));
    EXPECT_EQ(3, log.Last(wxEVT_MEDIA_DVD_DOMAIN_CHANGE));
    EXPECT_EQ(1, log.Last(wxEVT_MEDIA_DVD_CHAPTER_START));
    EXPECT_EQ(1, log.Count(wxEVT_MEDIA_NAVIGATION_AVAILABLE));
    ASSERT_TRUE(RunUntil([&] { return ctrl->Tell() > 500; }));

    // Title 1 returns to the menu when it ends.
    const int menus = log.Count(wxEVT_MEDIA_DVD_DOMAIN_CHANGE);
    ASSERT_TRUE(RunUntil([&] { return log.Count(wxEVT_MEDIA_DVD_DOMAIN_CHANGE) > menus; }));
    EXPECT_EQ(2, log.Last(wxEVT_MEDIA_DVD_DOMAIN_CHANGE));
}

// Drawn again, the held picture is sought to where its data ends, past the
// end of the menu's sound.
TEST_F(DvdPlaybackTest, APausedHeldMenuIsDrawnAgainWithTheNewHighlight)
{
    GStreamerCriticals criticals;
    ASSERT_TRUE(LoadMenu());
    unsigned char highlight[3];
    ASSERT_TRUE(RunUntil([&] { return HighlightColour(highlight); }));
    ASSERT_TRUE(RunUntil([&] { return ButtonLit(highlight, RemuxTest::kPlayButton); }));
    // The menu's sound and pictures are over, its last picture held.
    ASSERT_TRUE(RunUntil([&] { return ctrl->Tell() > 2500; }));
    ctrl->Pause();
    ASSERT_TRUE(RunUntil([&] { return ctrl->GetState() == wxMEDIASTATE_PAUSED; }));
    SendKey(WXK_DOWN);
    ASSERT_TRUE(RunUntil([&] { return ButtonLit(highlight, RemuxTest::kSecondButton); }));
    EXPECT_EQ(0, log.Count(wxEVT_MEDIA_LOAD_FAILED));
    EXPECT_EQ(Zida::RemuxNavHelper::Playing, backend->GetNavHelper()->navigationState());
    EXPECT_EQ(0, criticals.count()) << criticals.first();
}

TEST_F(DvdPlaybackTest, NavigationAnswersForTheDisc)
{
    ASSERT_TRUE(LoadMenu());
    auto* navigation = dynamic_cast<wxMediaCtrlNavigation*>(backend->GetNavigation());
    ASSERT_NE(navigation, nullptr);
    EXPECT_TRUE(navigation->HasMenus());
    EXPECT_EQ(2, navigation->GetTitleCount());
    // The chapters as the title search pointers list them.
    EXPECT_EQ(2, navigation->GetChapterCount(1));
    EXPECT_EQ(1, navigation->GetChapterCount(2));
    EXPECT_EQ(0, navigation->GetChapterCount(3));
    EXPECT_FALSE(navigation->PlayChapter(5));

    // Backspace and M are kept from the window; the space bar is not, nor
    // Ctrl+M, the window's shortcut for the disc's menu.
    EXPECT_TRUE(SendKey(WXK_BACK));
    EXPECT_TRUE(SendKey('M'));
    EXPECT_FALSE(SendKey(WXK_SPACE));
    EXPECT_FALSE(SendKey('M', true));

    // Title 2 from its start: it has no chapter 5.
    EXPECT_TRUE(navigation->PlayChapterInTitle(2, 5));
    ASSERT_TRUE(RunUntil([&] {
        return log.Last(wxEVT_MEDIA_DVD_TITLE_CHANGE) == 2 && log.Last(wxEVT_MEDIA_DVD_CHAPTER_START) == 1;
    }));

    // Title 1 from its second chapter, without its first.
    const int chapters = log.Count(wxEVT_MEDIA_DVD_CHAPTER_START);
    EXPECT_TRUE(navigation->PlayChapterInTitle(1, 2));
    ASSERT_TRUE(RunUntil([&] { return log.Last(wxEVT_MEDIA_DVD_TITLE_CHANGE) == 1; }));
    ASSERT_TRUE(RunUntil([&] { return log.Count(wxEVT_MEDIA_DVD_CHAPTER_START) > chapters; }));
    EXPECT_EQ(2, log.Last(wxEVT_MEDIA_DVD_CHAPTER_START));
}

// The remuxed title's audible tracks come in the DVD's stream order, so the
// navigation's stream numbers select the right one.
TEST_F(DvdPlaybackTest, AudioTracksOfATitleFollowItsStreams)
{
    ASSERT_TRUE(LoadMenu());
    wxMediaCtrlNavigation* navigation = backend->GetNavigation();
    ASSERT_NE(navigation, nullptr);
    EXPECT_TRUE(navigation->PlayTitle(1));
    ASSERT_TRUE(RunUntil([&] { return log.Last(wxEVT_MEDIA_DVD_TITLE_CHANGE) == 1; }));

    Platform::MediaPlayer& player = *backend->GetMediaPlayer();
    ASSERT_EQ(2, player.audioTrackCount());
    for (const auto& [track, language] : {std::pair<int, const char*>{0, "en"}, {1, "de"}}) {
        GstTagList* tags = nullptr;
        g_signal_emit_by_name(player.pipeline(), "get-audio-tags", track, &tags);
        ASSERT_NE(tags, nullptr) << track;
        gchar* code = nullptr;
        EXPECT_TRUE(gst_tag_list_get_string(tags, GST_TAG_LANGUAGE_CODE, &code)) << track;
        EXPECT_STREQ(language, code);
        g_free(code);
        gst_tag_list_unref(tags);
    }
    wxArrayString audio;
    EXPECT_TRUE(navigation->GetAudioTrackDescriptions(audio));
    ASSERT_EQ(2u, audio.size());
    EXPECT_EQ("English", audio[0]);
    EXPECT_EQ("German", audio[1]);
    EXPECT_TRUE(navigation->SetCurrentAudioTrack(1));
    EXPECT_EQ(1, navigation->GetCurrentAudioTrack());
}

TEST_F(DvdPlaybackTest, StopEndsPlaybackAndTakesTheTitleOffTheServer)
{
    ASSERT_TRUE(LoadMenu());
    EXPECT_TRUE(ctrl->Stop());
    ASSERT_TRUE(RunUntil([&] { return log.Count(wxEVT_MEDIA_FINISHED) == 1; }));
    EXPECT_EQ(1, log.Count(wxEVT_MEDIA_STOP));
    EXPECT_FALSE(server.isRunning());
}

TEST_F(DvdPlaybackTest, ContentItemURIsResolveOnlyDvdItems)
{
    // Another letter case of the scheme and of the path still finds the disc.
    wxString upper = wxURI(DiscURI()).BuildURI();
    upper.Replace("contentitem:", "ContentItem:");
    upper.Replace("disc.vorndvd", "DISC.vorndvd");
    EXPECT_TRUE(ctrl->Load(wxURI(upper)));
    ASSERT_TRUE(RunUntil([&] { return log.Last(wxEVT_MEDIA_DVD_DOMAIN_CHANGE) == 2; }));

    VPMediaCtrl other;
    ASSERT_TRUE(other.Create(frame, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(160, 120), 0,
                             "wxVornMediaBackend"));
    auto* otherBackend = dynamic_cast<ContentItemMediaBackend*>(other.GetMediaBackend());
    otherBackend->m_contentManager = &manager;
    Zida::ContentItem* film = AddVideoArchive(testMedia().video());
    Zida::URI filmURI;
    filmURI.setScheme("contentitem");
    filmURI.setPath(film->localFileName());
    EXPECT_FALSE(other.Load(wxURI(wxStrFromStd(filmURI.toString()))));
    EXPECT_FALSE(other.Load(wxURI("contentitem:/nowhere/disc.vorndvd")));
}

// The menu in the control's own window, drawn by the desktop's sink.
class DvdWindowTest : public DvdPlaybackTest {
protected:
    Platform::MediaOutput Output() const override
    {
        Platform::MediaOutput desktop;
        desktop.audioSink = "fakesink sync=true";
        return desktop;
    }
};

TEST_F(DvdWindowTest, TheMenuHighlightShowsInTheWindow)
{
    ASSERT_TRUE(LoadMenu());
    unsigned char highlight[3];
    ASSERT_TRUE(RunUntil([&] { return HighlightColour(highlight); }));
    ASSERT_TRUE(RunUntil([&] { return ctrl->Tell() > 2500; }));
    const wxRect area(ctrl->GetScreenPosition(), ctrl->GetClientSize());
    const auto lit = [&](const wxImage& shot, const RemuxTest::ButtonRect& button) {
        const wxPoint at = ControlPoint(Centre(button));
        // blue, green, red as HighlightColour gives them; the sink may round.
        return std::abs(shot.GetRed(at.x, at.y) - highlight[2]) <= 8 &&
               std::abs(shot.GetGreen(at.x, at.y) - highlight[1]) <= 8 &&
               std::abs(shot.GetBlue(at.x, at.y) - highlight[0]) <= 8;
    };
    wxImage shot;
    ASSERT_TRUE(RunUntil([&] {
        shot = Screenshot(area, "media_tests_dvd_menu.png");
        return lit(shot, RemuxTest::kPlayButton);
    }));
    EXPECT_FALSE(lit(shot, RemuxTest::kSecondButton));
}

} // namespace
} // namespace MediaTest
