// The Go To, audio and subtitle menus of a DVD, checked against what the
// navigation then plays.

#include "PlayerFixture.h"

#include "GStreamerCriticals.h"

#include "Player/VPMediaCtrl.h"
#include "Controls/wxCustomSlider.h"
#include "Player/wxVornMediaBackend.h"

#include "Player/wxMediaCtrlNavigation.h"
#include "playback/RemuxNavHelper.h"
#include "Player/NavHelperOverlayControl.h"
#include "EmbeddedRZK/remux/RemuxDisc.h"
#include "support/toolkit/XInput.h"

#include <wx/menu.h>

#include <X11/keysym.h>
#include <glib-object.h>

namespace PlayerTest {
namespace {

namespace XInput = VornTest::XInput;

class MenusTest : public PlayerTest {
protected:
    wxVornMediaBackend* Backend() const
    {
        return window->m_mediaCtrl ? dynamic_cast<wxVornMediaBackend*>(window->m_mediaCtrl->GetMediaBackend())
                                   : nullptr;
    }

    Zida::RemuxNavHelper* NavHelper() const { return Backend() ? Backend()->GetNavHelper() : nullptr; }

    wxMenu* SubMenu(int id) const
    {
        wxMenuItem* item = window->m_playMenu->FindChildItem(id);
        return item ? item->GetSubMenu() : nullptr;
    }

    bool PlayingTitle(int title, int chapter) const
    {
        return NavHelper() && !window->m_seekingBlocked && Playing() && NavHelper()->currentTitle() == title &&
               NavHelper()->currentChapter() == chapter;
    }
};

TEST_F(MenusTest, WithoutPlaybackTheMenusAreEmptyAndDisabled)
{
    OpenWindow();
    for (int id : {1800, 1801, 1802}) {
        ASSERT_NE(SubMenu(id), nullptr) << id;
        EXPECT_EQ(0u, SubMenu(id)->GetMenuItemCount()) << id;
        EXPECT_FALSE(window->m_playMenu->IsEnabled(id)) << id;
    }
    // Go To, audio and subtitles follow the "Menu" item and its separator.
    const wxMenuItemList& items = window->m_playMenu->GetMenuItems();
    const int menu = items.IndexOf(window->m_playMenu->FindChildItem(ID_MENU));
    EXPECT_EQ(menu + 2, items.IndexOf(window->m_playMenu->FindChildItem(1800)));
    EXPECT_EQ(menu + 3, items.IndexOf(window->m_playMenu->FindChildItem(1801)));
    EXPECT_EQ(menu + 4, items.IndexOf(window->m_playMenu->FindChildItem(1802)));
}

TEST_F(MenusTest, TitlesChaptersAndAudioTracksChangeWhatTheDiscPlays)
{
    OpenWindow();
    Zida::ContentItem* disc = AddDisc();
    window->startItemAction(Zida::ContentItemData::AccessPlay, disc);
    ASSERT_TRUE(WaitOrExplain([&] { return window->m_navigation && window->m_seekingBlocked && Playing(); }));
    EXPECT_TRUE(NavHelper()->isInMenu());
    EXPECT_TRUE(MediaTest::RunUntil([&] { return window->GetStatusLineText() == "Menu"; }));
    EXPECT_FALSE(window->m_menubar->IsEnabled(ID_NEXT));

    // The disc's titles, title 1 with its two chapters, are offered while
    // its menu shows.
    ASSERT_TRUE(window->m_playMenu->IsEnabled(1800));
    wxMenu* goTo = SubMenu(1800);
    ASSERT_EQ(2u, goTo->GetMenuItemCount());
    EXPECT_EQ("Title 2", goTo->FindItem(10200)->GetItemLabelText());
    wxMenu* chapters = goTo->FindItem(10100)->GetSubMenu();
    ASSERT_NE(nullptr, chapters);
    ASSERT_EQ(2u, chapters->GetMenuItemCount());
    EXPECT_EQ("Chapter 2", chapters->FindItem(10102)->GetItemLabelText());
    EXPECT_EQ(nullptr, goTo->FindItem(10200)->GetSubMenu());
    // No title plays yet, so none is marked.
    EXPECT_FALSE(goTo->FindItem(10200)->IsChecked());

    window->Command(10000 + 100 * 1);
    ASSERT_TRUE(MediaTest::RunUntil([&] { return PlayingTitle(1, 1); }));
    // The first title change builds the menu anew.
    ASSERT_TRUE(MediaTest::RunUntil([&] { return window->m_currentTitle == 1; }));
    goTo = SubMenu(1800);
    EXPECT_TRUE(window->m_playMenu->IsEnabled(1800));
    EXPECT_FALSE(goTo->FindItem(10200)->IsChecked());
    EXPECT_TRUE(window->m_menubar->IsEnabled(ID_NEXT));
    // A stall's "Buffering..." may cover the position text a moment.
    EXPECT_TRUE(MediaTest::RunUntil([&] { return window->GetStatusLineText() == "Title 1, Chapter 1"; }));
    // Title 1 has two audio streams to choose from, and no subtitles.
    ASSERT_TRUE(MediaTest::RunUntil([&] { return SubMenu(1801)->GetMenuItemCount() == 2; }));
    EXPECT_TRUE(window->m_playMenu->IsEnabled(1801));
    EXPECT_TRUE(SubMenu(1801)->FindItem(2000)->IsChecked());
    EXPECT_FALSE(window->m_playMenu->IsEnabled(1802));
    window->Command(2001);
    EXPECT_EQ(1, Backend()->GetMediaPlayer()->currentAudioTrack());
    EXPECT_EQ(1, window->m_navigation->GetCurrentAudioTrack());

    window->Command(10000 + 100 * 2);
    ASSERT_TRUE(MediaTest::RunUntil([&] { return NavHelper()->currentTitle() == 2 && window->m_currentTitle == 2; }));
    EXPECT_TRUE(goTo->FindItem(10200)->IsChecked());

    // A chapter's command plays that chapter, not the title from its start.
    std::vector<wxString> shown;
    window->Command(10000 + 100 * 1 + 2);
    ASSERT_TRUE(MediaTest::RunUntil([&] {
        const wxString text = window->GetStatusLineText();
        if (text.StartsWith("Title 1") && (shown.empty() || shown.back() != text))
            shown.push_back(text);
        return PlayingTitle(1, 2) && text == "Title 1, Chapter 2";
    }));
    EXPECT_EQ(std::vector<wxString>{"Title 1, Chapter 2"}, shown);
    EXPECT_FALSE(goTo->FindItem(10200)->IsChecked());

    window->Command(ID_MENU);
    ASSERT_TRUE(MediaTest::RunUntil([&] { return window->m_seekingBlocked && NavHelper()->isInMenu(); }));

    window->Command(ID_STOP);
    EXPECT_TRUE(InLibraryView());
    EXPECT_EQ(0u, SubMenu(1800)->GetMenuItemCount());
    EXPECT_FALSE(window->m_playMenu->IsEnabled(1800));
}

// A person's keys through the X server: in the menu the arrows move the
// highlight once the menu's two seconds of sound have ended and its picture
// is held, which draws the held picture again; Return plays the highlighted
// title and Ctrl+M brings the menu back.
TEST_F(MenusTest, SwitchingBetweenMenuAndTitlesLogsNoGStreamerCritical)
{
    if (!XInput::available())
        GTEST_SKIP() << "the display has no test extension";
    MediaTest::GStreamerCriticals criticals;
    OpenWindow(Platform::MediaOutput());
    ASSERT_TRUE(MediaTest::RunUntil([&] { return window->IsActive(); }));
    Zida::ContentItem* disc = AddDisc();
    window->startItemAction(Zida::ContentItemData::AccessPlay, disc);
    ASSERT_TRUE(WaitOrExplain([&] { return window->m_navigation && window->m_seekingBlocked && Playing(); }));
    // Down highlights button 2 and Up button 1; the menu comes back with
    // the last button highlighted.
    const auto highlight = [&](int button) {
        XInput::key(button == 2 ? XK_Down : XK_Up);
        return MediaTest::RunUntil([&] { return NavHelper()->currentButton() == button; }, 5);
    };
    for (int title : {1, 2, 1}) {
        ASSERT_TRUE(MediaTest::RunUntil([&] {
            return NavHelper()->isInMenu() && NavHelper()->currentButton() > 0 && window->m_mediaCtrl->Tell() > 2500;
        }));
        const int other = 3 - NavHelper()->currentButton();
        ASSERT_TRUE(highlight(other));
        if (other != title) {
            ASSERT_TRUE(highlight(title));
        }
        XInput::key(XK_Return);
        ASSERT_TRUE(MediaTest::RunUntil([&] { return PlayingTitle(title, 1) && window->m_mediaCtrl->Tell() > 300; }));
        XInput::key(XK_m, {XK_Control_L});
        ASSERT_TRUE(MediaTest::RunUntil([&] { return window->m_seekingBlocked && NavHelper()->isInMenu() && Playing(); }));
    }
    window->Command(ID_STOP);
    EXPECT_EQ(0, criticals.count()) << criticals.first();
}

// The sample library's disc as a person tries it in scripts/run: its menu
// holds its picture without end once its two seconds have played; Return on
// the highlighted button, a click on the other one and Go To each play a
// title whose position then advances, and Ctrl+M brings the menu back.
TEST_F(MenusTest, TheSampleDiscsMenuPlaysTheTitlesItsButtonsAndGoToChoose)
{
    if (!XInput::available())
        GTEST_SKIP() << "the display has no test extension";
    OpenWindow(Platform::MediaOutput());
    ASSERT_TRUE(MediaTest::RunUntil([&] { return window->IsActive(); }));
    Zida::ContentItem* disc = AddSampleDisc();
    if (!disc)
        GTEST_SKIP() << "ffmpeg or rsvg-convert is not installed";
    window->startItemAction(Zida::ContentItemData::AccessPlay, disc);
    ASSERT_TRUE(WaitOrExplain([&] { return window->m_navigation && window->m_seekingBlocked && Playing(); }));
    const auto backToMenu = [&] {
        XInput::key(XK_m, {XK_Control_L});
        return MediaTest::RunUntil([&] {
            return window->m_seekingBlocked && NavHelper()->isInMenu() && NavHelper()->currentButton() > 0 && Playing();
        });
    };
    const auto titlePlays = [&](int title) {
        return MediaTest::RunUntil([&] { return PlayingTitle(title, 1) && window->m_mediaCtrl->Tell() > 1000; });
    };

    // A person looks at the menu until its sound has ended and its picture
    // is held, moves the highlight down and up again, and presses Return.
    const auto held = [&] {
        return MediaTest::RunUntil([&] { return NavHelper()->currentButton() > 0 && window->m_mediaCtrl->Tell() > 2500; });
    };
    const auto highlight = [&](unsigned long key, int button) {
        XInput::key(key);
        return MediaTest::RunUntil([&] { return NavHelper()->currentButton() == button; }, 5);
    };
    ASSERT_TRUE(held());
    ASSERT_TRUE(highlight(XK_Down, 2));
    ASSERT_TRUE(highlight(XK_Up, 1));
    XInput::key(XK_Return);
    ASSERT_TRUE(titlePlays(1));

    // A click in the middle of the second button, after the highlight has
    // moved there.
    ASSERT_TRUE(backToMenu());
    ASSERT_TRUE(held());
    ASSERT_TRUE(highlight(XK_Down, 2));
    const wxRect picture = Backend()->GetOverlay()->GetPictureRect();
    const RemuxTest::ButtonRect& button = RemuxTest::kSecondButton;
    XInput::click(window->m_mediaCtrl, wxPoint(picture.x + picture.width * (button.x1 + button.x2) / 2 / 720,
                                                picture.y + picture.height * (button.y1 + button.y2) / 2 / 480));
    ASSERT_TRUE(titlePlays(2));

    // Go To > Title 1 while the menu's picture is held.
    ASSERT_TRUE(backToMenu());
    ASSERT_TRUE(held());
    window->Command(10000 + 100 * 1);
    ASSERT_TRUE(titlePlays(1));
    window->Command(ID_STOP);
}

TEST_F(MenusTest, VolumeAndMuteStayAcrossMenusAndTitles)
{
    OpenWindow();
    Zida::ContentItem* disc = AddDisc();
    window->startItemAction(Zida::ContentItemData::AccessPlay, disc);
    ASSERT_TRUE(WaitOrExplain([&] { return window->m_navigation && window->m_seekingBlocked && Playing(); }));
    // What the pipeline plays at, not what the button shows.
    const auto pipelineVolume = [&] { return Backend()->GetMediaPlayer()->volume(); };

    // Muted in the menu, the title plays muted.
    window->Command(ID_MUTE);
    ASSERT_EQ(0.0, pipelineVolume());
    window->Command(10000 + 100 * 1);
    ASSERT_TRUE(MediaTest::RunUntil([&] { return PlayingTitle(1, 1); }));
    EXPECT_EQ(0.0, pipelineVolume());
    EXPECT_TRUE(window->m_menubar->IsChecked(ID_MUTE));
    EXPECT_EQ(0, window->m_volumeSlider->GetValue());

    // Unmuted at 40 % in the title, the menu sounds at 40 %.
    window->Command(ID_MUTE);
    window->m_volumeSlider->SetValue(40);
    wxScrollEvent release(wxEVT_SCROLL_THUMBRELEASE, window->m_volumeSlider->GetId());
    release.SetEventObject(window->m_volumeSlider);
    window->m_volumeSlider->ProcessWindowEvent(release);
    ASSERT_NEAR(0.4, pipelineVolume(), 1e-6);
    window->Command(ID_MENU);
    ASSERT_TRUE(MediaTest::RunUntil([&] { return window->m_seekingBlocked && NavHelper()->isInMenu() && Playing(); }));
    EXPECT_NEAR(0.4, pipelineVolume(), 1e-6);
    EXPECT_EQ(40, window->m_volumeSlider->GetValue());
    // A sink that brings its own volume starts at full volume when it is
    // made anew for the next title; the player sets it to 40 % again.
    g_object_set(Backend()->GetMediaPlayer()->pipeline(), "volume", 1.0, nullptr);
    window->Command(10000 + 100 * 2);
    ASSERT_TRUE(MediaTest::RunUntil([&] { return PlayingTitle(2, 1); }));
    EXPECT_NEAR(0.4, pipelineVolume(), 1e-6);

    // The next playback starts at the volume the user chose, whatever the
    // pipeline ended at.
    g_object_set(Backend()->GetMediaPlayer()->pipeline(), "volume", 1.0, nullptr);
    window->Command(ID_STOP);
    EXPECT_EQ(40, window->m_volumeSlider->GetValue());
}

} // namespace
} // namespace PlayerTest
