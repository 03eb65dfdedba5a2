// The Go To, audio and subtitle menus of a DVD, checked against what the
// navigation then plays.

#include "PlayerFixture.h"

#include "VPMediaCtrl.h"
#include "wxVornMediaBackend.h"

#include "Components/wxMediaCtrlNavigation.h"
#include "playback/RemuxNavHelper.h"

#include <wx/menu.h>

namespace PlayerTest {
namespace {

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

    window->Command(10000 + 100 * 1);
    ASSERT_TRUE(MediaTest::RunUntil([&] { return PlayingTitle(1, 1); }));
    // The first title change built the Go To menu: the disc's two titles
    // (its navigation lists no chapters, so they carry no submenus), the
    // title playing checked.
    ASSERT_TRUE(MediaTest::RunUntil([&] { return window->m_playMenu->IsEnabled(1800); }));
    wxMenu* goTo = SubMenu(1800);
    ASSERT_EQ(2u, goTo->GetMenuItemCount());
    EXPECT_EQ("Title 2", goTo->FindItem(10200)->GetItemLabelText());
    EXPECT_EQ(nullptr, goTo->FindItem(10100)->GetSubMenu());
    EXPECT_TRUE(goTo->FindItem(10100)->IsChecked());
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

    // A chapter's command jumps into the title.
    window->Command(10000 + 100 * 1 + 2);
    ASSERT_TRUE(MediaTest::RunUntil([&] { return PlayingTitle(1, 2); }));

    window->Command(10000 + 100 * 2);
    ASSERT_TRUE(MediaTest::RunUntil([&] { return NavHelper()->currentTitle() == 2 && window->m_currentTitle == 2; }));
    EXPECT_TRUE(goTo->FindItem(10200)->IsChecked());

    window->Command(ID_MENU);
    ASSERT_TRUE(MediaTest::RunUntil([&] { return window->m_seekingBlocked && NavHelper()->isInMenu(); }));

    window->Command(ID_STOP);
    EXPECT_TRUE(InLibraryView());
    EXPECT_EQ(0u, SubMenu(1800)->GetMenuItemCount());
    EXPECT_FALSE(window->m_playMenu->IsEnabled(1800));
}

} // namespace
} // namespace PlayerTest
