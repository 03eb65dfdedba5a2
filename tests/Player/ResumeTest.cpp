// The resume prompt and what its answers start: films from a stored
// position, DVD-Video from the navigation's resume block, and a start that
// fails after an answer.

#include "PlayerFixture.h"

#include "Controls/ContentItemsListBox.h"
#include "Player/VPMediaCtrl.h"
#include "Player/wxVornMediaBackend.h"

#include "item/Bookmark.h"
#include "playback/RemuxNavHelper.h"
#include "support/toolkit/XInput.h"

#include <Poco/Net/ServerSocket.h>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/splitter.h>

#include <X11/keysym.h>

#include <vector>

namespace PlayerTest {
namespace {

class ResumeTest : public PlayerTest {
protected:
    wxButton* PromptButton(int id) const
    {
        return dynamic_cast<wxButton*>(wxWindow::FindWindowById(id, window->m_videoPanel));
    }

    void Press(int id)
    {
        wxButton* button = PromptButton(id);
        ASSERT_NE(button, nullptr);
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(button);
        button->ProcessWindowEvent(click);
    }

    Zida::RemuxNavHelper* NavHelper() const
    {
        if (!window->m_mediaCtrl)
            return nullptr;
        auto* backend = dynamic_cast<wxVornMediaBackend*>(window->m_mediaCtrl->GetMediaBackend());
        return backend ? backend->GetNavHelper() : nullptr;
    }
};

struct FilmCase {
    const char* name;
    int position;      // the stored resume point
    bool prompt;       // whether the prompt shows
    int answer;        // the button pressed (wxID_YES Resume, wxID_NO Restart)
    int startAtLeast;  // milliseconds at the first playing state
    int startBelow;
    int storedAfter;   // the resume point's position once playing
};

const FilmCase kFilmCases[] = {
    {"NeverPlayed", 0, false, 0, 0, 500, 0},
    {"PlayedToTheEnd", -1, false, 0, 0, 500, -1},
    {"Resume", 1, true, wxID_YES, 1000, 2000, 1},
    {"Restart", 1, true, wxID_NO, 0, 500, 0},
};

class FilmResumeTest : public ResumeTest, public ::testing::WithParamInterface<FilmCase> {};

TEST_P(FilmResumeTest, ThePromptAndItsAnswersDecideWhereTheFilmStarts)
{
    const FilmCase& test = GetParam();
    OpenWindow();
    Zida::ContentItem* film = AddFilm();
    film->setResumeBookmark(Zida::Bookmark(test.position, 0));
    window->startItemAction(Zida::ContentItemData::AccessPlay, film);
    if (test.prompt) {
        ASSERT_TRUE(MediaTest::RunUntil([&] { return PromptButton(wxID_YES) != nullptr; }));
        EXPECT_EQ(nullptr, window->m_mediaCtrl);
        EXPECT_TRUE(window->IsEnabled());
        EXPECT_EQ(PromptButton(wxID_YES), wxWindow::FindFocus());
        EXPECT_NE(nullptr, PromptButton(wxID_NO));
        Press(test.answer);
    }
    ASSERT_TRUE(MediaTest::RunUntil([&] { return Playing(); }));
    const wxFileOffset start = window->m_mediaCtrl->Tell();
    EXPECT_GE(start, test.startAtLeast);
    EXPECT_LT(start, test.startBelow);
    EXPECT_EQ(test.storedAfter, film->getResumeBookmark().position);
    EXPECT_EQ(nullptr, PromptButton(wxID_YES));
}

INSTANTIATE_TEST_SUITE_P(Answers, FilmResumeTest, ::testing::ValuesIn(kFilmCases),
                         [](const ::testing::TestParamInfo<FilmCase>& info) { return std::string(info.param.name); });

// The prompt answered with the keyboard alone, as a person meets it: a
// film played from the list with Return, stopped with Ctrl+S part way, and
// played again with Return. Return presses the button that has the keys
// (Resume at first), Tab moves them between the two.
struct KeyAnswerCase {
    const char* name;
    std::vector<bool> tabs;  // Tab before Return, each with Shift or not
    int answer;              // the button Return then presses
};

const KeyAnswerCase kKeyAnswerCases[] = {
    {"ReturnResumes", {}, wxID_YES},
    {"TabThenReturnRestarts", {false}, wxID_NO},
    {"TabTwiceThenReturnResumes", {false, false}, wxID_YES},
    {"ShiftTabThenReturnRestarts", {true}, wxID_NO},
};

class KeyAnswerTest : public ResumeTest, public ::testing::WithParamInterface<KeyAnswerCase> {};

TEST_P(KeyAnswerTest, ThePromptTakesTheKeyboard)
{
    if (!VornTest::XInput::available())
        GTEST_SKIP() << "the display has no test extension";
    const KeyAnswerCase& test = GetParam();
    OpenWindow();
    ASSERT_TRUE(MediaTest::RunUntil([&] { return window->IsActive(); }));
    Zida::ContentItem* film = AddItem(FilmArchive(MediaTest::testMedia().longVideo()), "Long Film",
                                      Zida::ContentItem::VideoArchive);
    // Its row clicked, then Return.
    ContentItemsListBox* list = window->m_contentItemsListBox;
    ASSERT_TRUE(MediaTest::RunUntil([&] {
        return list->GetItemCount() == 1 && (!list->GetOverlayWindow() || !list->GetOverlayWindow()->IsShown());
    }));
    const wxRect row = list->GetItemRect(static_cast<size_t>(list->GetItemPosition(film)));
    VornTest::XInput::click(list, wxPoint(list->GetRowHeight() + 20, row.GetBottom() - list->GetRowHeight() / 2));
    ASSERT_TRUE(MediaTest::RunUntil([&] { return wxWindow::FindFocus() == list && list->getSelectedItem() == film; }));
    VornTest::XInput::key(XK_Return);
    // Played for a while, then stopped from the keyboard: the list has the
    // keys again, and Return plays the film once more.
    ASSERT_TRUE(WaitOrExplain([&] { return Playing() && window->m_mediaCtrl->Tell() >= 2500; }));
    VornTest::XInput::key(XK_s, {XK_Control_L});
    ASSERT_TRUE(MediaTest::RunUntil([&] { return InLibraryView() && wxWindow::FindFocus() == list; }));
    const int stored = film->getResumeBookmark().position;
    ASSERT_GE(stored, 2);
    VornTest::XInput::key(XK_Return);
    ASSERT_TRUE(MediaTest::RunUntil([&] { return PromptButton(wxID_YES) != nullptr; }));
    int focused = wxID_YES;
    for (bool shift : test.tabs) {
        focused = focused == wxID_YES ? wxID_NO : wxID_YES;
        if (shift)
            VornTest::XInput::key(XK_Tab, {XK_Shift_L});
        else
            VornTest::XInput::key(XK_Tab);
        ASSERT_TRUE(MediaTest::RunUntil([&] { return wxWindow::FindFocus() == PromptButton(focused); }, 10))
            << "the keys stayed elsewhere";
    }
    ASSERT_EQ(test.answer, focused);
    VornTest::XInput::key(XK_Return);
    ASSERT_TRUE(WaitOrExplain([&] { return Playing(); }));
    const wxFileOffset start = window->m_mediaCtrl->Tell();
    if (test.answer == wxID_YES) {
        EXPECT_GE(start, stored * 1000);
        EXPECT_EQ(stored, film->getResumeBookmark().position);
    } else {
        EXPECT_LT(start, stored * 1000);
        EXPECT_EQ(0, film->getResumeBookmark().position);
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyAnswerTest, ::testing::ValuesIn(kKeyAnswerCases),
                         [](const ::testing::TestParamInfo<KeyAnswerCase>& info) { return std::string(info.param.name); });

TEST_F(ResumeTest, StoppingWhileThePromptShowsEndsTheAction)
{
    OpenWindow();
    Zida::ContentItem* film = AddFilm();
    film->setResumeBookmark(Zida::Bookmark(1, 0));
    window->startItemAction(Zida::ContentItemData::AccessPlay, film);
    ASSERT_TRUE(MediaTest::RunUntil([&] { return PromptButton(wxID_YES) != nullptr; }));
    window->Command(ID_STOP);
    EXPECT_TRUE(InLibraryView());
    EXPECT_EQ(1, film->getResumeBookmark().position);
}

TEST_F(ResumeTest, AStartThatFailsAfterAnAnswerEndsTheActionWithAMessage)
{
    OpenWindow();
    // Another program holds the playback server's port, sharing it with
    // nobody.
    Poco::Net::ServerSocket taken;
    taken.bind(Poco::Net::SocketAddress("127.0.0.1", 0), false, false);
    taken.listen();
    window->setPlaybackServerPort(taken.address().port());
    Zida::ContentItem* film = AddFilm();
    film->setResumeBookmark(Zida::Bookmark(1, 0));
    window->startItemAction(Zida::ContentItemData::AccessPlay, film);
    ASSERT_TRUE(MediaTest::RunUntil([&] { return PromptButton(wxID_YES) != nullptr; }));
    Press(wxID_YES);
    ASSERT_TRUE(MediaTest::RunUntil([&] { return !log.errors().empty(); }));
    EXPECT_TRUE(MediaTest::RunUntil([&] { return InLibraryView(); }));
    EXPECT_EQ(nullptr, window->m_playbackServer);
}

TEST_F(ResumeTest, ADvdContinuesFromTheNavigationsResumeBlock)
{
    OpenWindow();
    Zida::ContentItem* disc = AddDisc();
    // First play: the title menu, then title 1 from the Go To command.
    window->startItemAction(Zida::ContentItemData::AccessPlay, disc);
    ASSERT_TRUE(WaitOrExplain([&] { return window->m_navigation && window->m_seekingBlocked && Playing(); }));
    window->Command(10000 + 100 * 1);
    ASSERT_TRUE(WaitOrExplain(
        [&] { return NavHelper() && NavHelper()->currentTitle() == 1 && !window->m_seekingBlocked && Playing(); }));
    window->Command(ID_STOP);
    ASSERT_TRUE(InLibraryView());
    ASSERT_GT(disc->getResumeBookmark().data.size(), 0u);

    // Resume: straight into title 1, no menu first.
    window->startItemAction(Zida::ContentItemData::AccessPlay, disc);
    ASSERT_TRUE(MediaTest::RunUntil([&] { return PromptButton(wxID_YES) != nullptr; }));
    Press(wxID_YES);
    ASSERT_TRUE(MediaTest::RunUntil([&] { return NavHelper() && Playing() && window->m_navigation; }));
    ASSERT_TRUE(MediaTest::RunUntil([&] { return !window->m_seekingBlocked; }));
    EXPECT_EQ(1, NavHelper()->currentTitle());
    EXPECT_EQ(1, window->m_currentTitle);
    window->Command(ID_STOP);

    // Restart: the resume block is gone and the disc starts at its menu.
    window->startItemAction(Zida::ContentItemData::AccessPlay, disc);
    ASSERT_TRUE(MediaTest::RunUntil([&] { return PromptButton(wxID_NO) != nullptr; }));
    Press(wxID_NO);
    ASSERT_TRUE(WaitOrExplain([&] { return window->m_navigation && window->m_seekingBlocked && Playing(); }));
    EXPECT_TRUE(NavHelper()->isInMenu());
}

} // namespace
} // namespace PlayerTest
