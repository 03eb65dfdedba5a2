// The keyboard where a person's keys land. Keys and clicks go through the X
// server (XTest) and reach whichever control really has the focus, past the
// window manager and the toolkit's popups; the cases check what the keys
// then did: the list's selection, the player's state, the DVD's highlight.

#include "PlayerFixture.h"

#include "App/WindowSearch.h"
#include "Controls/ContentItemsListBox.h"
#include "Player/VPMediaCtrl.h"
#include "Controls/wxCustomSlider.h"
#include "Player/wxVornMediaBackend.h"

#include "playback/RemuxNavHelper.h"
#include "support/toolkit/TextContrast.h"
#include "support/toolkit/ToolkitPlace.h"
#include "support/toolkit/XInput.h"

#include <wx/dataview.h>
#include <wx/srchctrl.h>

#include <X11/keysym.h>
#include <gtk/gtk.h>

namespace PlayerTest {
namespace {

namespace XInput = VornTest::XInput;

// Where a click on a row lands: on the cover, on the texts or on the empty
// part right of them.
enum class RowPart { Cover, Text, Empty };

// Where the focus is before the click: in the category tree after a letter
// (its type-ahead), in the search field, or with the list, given it while
// the empty library's loading panel lay on it.
enum class FocusBefore { TreeTypeAhead, SearchField, LoadingList };

struct RowClickCase {
    const char* name;
    FocusBefore before;
    RowPart part;
};

const RowClickCase kRowClickCases[] = {
    {"CoverAfterTheTreesTypeAhead", FocusBefore::TreeTypeAhead, RowPart::Cover},
    {"TextAfterTheSearchField", FocusBefore::SearchField, RowPart::Text},
    {"EmptyPartAfterTheTreesTypeAhead", FocusBefore::TreeTypeAhead, RowPart::Empty},
    {"TextAfterTheLoadingPanel", FocusBefore::LoadingList, RowPart::Text},
};

class KeyboardFocusTest : public PlayerTest {
protected:
    void SetUp() override
    {
        if (!XInput::available())
            GTEST_SKIP() << "the display has no test extension";
        OpenWindow();
        list = findChild<ContentItemsListBox>(window);
        ASSERT_NE(nullptr, list);
        // The window manager gives the new window the keyboard.
        ASSERT_TRUE(MediaTest::RunUntil([&] { return window->IsActive(); }));
    }

    // Films of the given names, listed.
    std::vector<Zida::ContentItem*> AddFilms(const std::vector<std::string>& names,
                                             const std::string& media = MediaTest::testMedia().video())
    {
        std::vector<Zida::ContentItem*> films;
        for (const std::string& name : names)
            films.push_back(AddItem(FilmArchive(media), name, Zida::ContentItem::VideoArchive));
        EXPECT_TRUE(ShowsRows(films.size()));
        return films;
    }

    // Runs until the list shows that many rows and no overlay (the loading
    // panel of an empty library) lies on them to take the clicks.
    bool ShowsRows(size_t rows)
    {
        return MediaTest::RunUntil([&] {
            return list->GetItemCount() == rows &&
                   (!list->GetOverlayWindow() || !list->GetOverlayWindow()->IsShown());
        });
    }

    // A point of the item's row, in the list's client area.
    wxPoint RowPoint(const Zida::ContentItem* item, RowPart part) const
    {
        const wxRect row = list->GetItemRect(static_cast<size_t>(list->GetItemPosition(item)));
        const int y = row.GetBottom() - list->GetRowHeight() / 2;
        switch (part) {
        case RowPart::Cover:
            return {list->GetRowHeight() / 2, y};
        case RowPart::Text:
            return {list->GetRowHeight() + 20, y};
        case RowPart::Empty:
            break;
        }
        return {row.GetRight() - 10, y};
    }

    // Presses the key until the condition holds, at most `presses` times;
    // whether it came to hold.
    bool PressUntil(unsigned long keysym, int presses, const std::function<bool()>& condition)
    {
        for (int press = 0; press < presses; ++press) {
            XInput::key(keysym);
            if (MediaTest::RunUntil(condition, 2))
                return true;
        }
        return condition();
    }

    bool Selects(const Zida::ContentItem* item) const { return list->getSelectedItem() == item; }

    // Clicks into the middle of the search field, which takes the focus.
    void ClickIntoTheSearchField()
    {
        auto* search = findChild<wxSearchCtrl>(window);
        XInput::click(search, wxPoint(search->GetClientSize().x / 2, search->GetClientSize().y / 2));
        ASSERT_TRUE(MediaTest::RunUntil([&] { return wxWindow::FindFocus() == search; }));
    }

    // Clicks into the search field, then presses Tab past the tree and the
    // filter until the list has the focus.
    void TabFromTheSearchFieldToTheList()
    {
        ASSERT_NO_FATAL_FAILURE(ClickIntoTheSearchField());
        ASSERT_TRUE(PressUntil(XK_Tab, 4, [&] { return wxWindow::FindFocus() == list; }))
            << "the focus went to "
            << (wxWindow::FindFocus() ? wxWindow::FindFocus()->GetClassInfo()->GetClassName() : L"nothing");
    }

    long Position() const { return window->m_mediaCtrl ? static_cast<long>(window->m_mediaCtrl->Tell()) : -1; }

    // The test disc played from its row with Return, until its title menu
    // shows with the first button highlighted; its navigation.
    void PlayDiscToItsMenu(Zida::RemuxNavHelper*& navigation)
    {
        Zida::ContentItem* disc = AddDisc();
        ASSERT_TRUE(ShowsRows(1));
        XInput::click(list, RowPoint(disc, RowPart::Text));
        ASSERT_TRUE(MediaTest::RunUntil([&] { return wxWindow::FindFocus() == list; }));
        XInput::key(XK_Return);
        ASSERT_TRUE(WaitOrExplain([&] { return window->m_navigation && window->m_seekingBlocked && Playing(); }));
        auto* backend = dynamic_cast<wxVornMediaBackend*>(window->m_mediaCtrl->GetMediaBackend());
        ASSERT_NE(nullptr, backend);
        navigation = backend->GetNavHelper();
        ASSERT_TRUE(MediaTest::RunUntil([&] { return navigation->currentButton() == 1; }));
    }

    ContentItemsListBox* list = nullptr;
};

class RowClickTest : public KeyboardFocusTest, public ::testing::WithParamInterface<RowClickCase> {};

TEST_P(RowClickTest, AClickOnARowGivesTheListTheKeys)
{
    const RowClickCase& test = GetParam();
    if (test.before == FocusBefore::LoadingList) {
        // An update of the empty library, during which the window's
        // first-ready work focuses the list.
        window->setStatusMessage(VornMoviesContentList::StatusMessageLoading, "Updating content...");
        wxWindow* loading = list->GetOverlayWindow();
        ASSERT_NE(nullptr, loading);
        ASSERT_TRUE(MediaTest::RunUntil([&] { return gtk_widget_get_mapped(loading->GetHandle()); }));
        list->SetFocus();
        // The window system has moved the focus where it went.
        ASSERT_TRUE(MediaTest::RunUntil([&] {
            GtkWidget* focused = gtk_window_get_focus(GTK_WINDOW(window->GetHandle()));
            GtkWidget* meant = wxWindow::FindFocus() ? wxWindow::FindFocus()->GetHandle() : nullptr;
            return focused && meant && (focused == meant || gtk_widget_is_ancestor(focused, meant));
        }));
        window->setStatusMessage(VornMoviesContentList::StatusMessageClear, wxEmptyString);
    }
    AddFilms({"Apple", "Banana", "Cherry"});
    // Not the row selected at the start: the click itself must land.
    ASSERT_EQ(3u, list->GetItemCount());
    ASSERT_EQ(0, list->GetSelection());
    Zida::ContentItem* const clicked = list->GetRowItem(1);
    Zida::ContentItem* const below = list->GetRowItem(2);

    if (test.before == FocusBefore::TreeTypeAhead) {
        auto* tree = findChild<wxDataViewCtrl>(window);
        XInput::click(tree, wxPoint(40, 10));
        ASSERT_TRUE(MediaTest::RunUntil([&] { return wxWindow::FindFocus() == tree; }));
        // A letter in the tree: a native tree opens its search popup here.
        XInput::key(XK_r);
    } else if (test.before == FocusBefore::SearchField) {
        auto* search = findChild<wxSearchCtrl>(window);
        XInput::click(search, wxPoint(search->GetClientSize().x / 2, search->GetClientSize().y / 2));
        ASSERT_TRUE(MediaTest::RunUntil([&] { return wxWindow::FindFocus() == search; }));
    }
    XInput::click(list, RowPoint(clicked, test.part));
    ASSERT_TRUE(MediaTest::RunUntil([&] { return Selects(clicked); }, 5));

    XInput::key(XK_Down);
    EXPECT_TRUE(MediaTest::RunUntil([&] { return Selects(below); }, 5));
}

INSTANTIATE_TEST_SUITE_P(Rows, RowClickTest, ::testing::ValuesIn(kRowClickCases),
                         [](const ::testing::TestParamInfo<RowClickCase>& info) { return info.param.name; });

TEST_F(KeyboardFocusTest, TabStopsAtTheListWhichTakesTheListKeys)
{
    // More rows than the list shows, for the Page keys.
    const std::vector<Zida::ContentItem*> films = AddFilms({"Apple", "Banana", "Cherry", "Date", "Elder", "Fig",
                                                            "Grape", "Hazel", "Iris", "Juniper", "Kiwi", "Lime"});
    ASSERT_LT(list->GetVisibleRowsEnd(), list->GetItemCount());
    ASSERT_NO_FATAL_FAILURE(TabFromTheSearchFieldToTheList());
    Zida::ContentItem* const firstRow = list->GetRowItem(0);
    Zida::ContentItem* const lastRow = list->GetRowItem(list->GetItemCount() - 1);
    XInput::key(XK_End);
    EXPECT_TRUE(MediaTest::RunUntil([&] { return Selects(lastRow); }, 5));
    XInput::key(XK_Home);
    EXPECT_TRUE(MediaTest::RunUntil([&] { return Selects(firstRow); }, 5));
    XInput::key(XK_Next);
    EXPECT_TRUE(MediaTest::RunUntil([&] { return list->GetSelection() > 1; }, 5));
    XInput::key(XK_Prior);
    EXPECT_TRUE(MediaTest::RunUntil([&] { return Selects(firstRow); }, 5));
    // Type-ahead, then Return plays what it found.
    XInput::key(XK_c);
    ASSERT_TRUE(MediaTest::RunUntil([&] { return Selects(films[2]); }, 5));
    XInput::key(XK_Return);
    ASSERT_TRUE(WaitOrExplain([&] { return Playing(); }));
    EXPECT_EQ(films[2], window->m_itemData->item);
}

// A library that holds films when the window opens: the list has never
// been empty before the test empties it.
class FilledLibraryTest : public KeyboardFocusTest {
protected:
    void SetUp() override
    {
        {
            // Kept in the catalogue by an earlier run: the window's manager
            // loads them when it starts.
            Zida::ContentManager earlier;
            earlier.setStatusPath(dir.file("status"));
            earlier.setContentPath(dir.file("content"));
            earlier.initDataBase();
            for (const char* name : {"Apple", "Banana", "Cherry"})
                AddItemTo(earlier, FilmArchive(MediaTest::testMedia().video()), name, Zida::ContentItem::VideoArchive);
        }
        KeyboardFocusTest::SetUp();
        ASSERT_TRUE(ShowsRows(3));
        // The case starts where a person starts: the list, which takes the
        // keyboard when the library is ready, shows the focus. A click on
        // the search field before then once lost the field's focus again
        // on a busy machine.
        ASSERT_TRUE(MediaTest::RunUntil([&] { return wxWindow::FindFocus() == list; }));
    }
};

// A search that found nothing empties the list, and its clear button fills
// it again: the list is back in the tab order and takes the arrows. The
// panel that says why the list is empty is made at that first search, over
// a list shown on the screen.
TEST_F(FilledLibraryTest, TabStopsAtTheListAfterASearchForNothingIsCleared)
{
    auto* search = findChild<wxSearchCtrl>(window);
    // Aimed only once GTK has put the field where its sizer did: before that
    // the click can land where the field is not yet (on a busy machine the
    // field once never got the focus).
    ASSERT_TRUE(MediaTest::RunUntil([&] { return VornTest::placedByToolkit(window, search); }))
        << "GTK never placed the search field where its sizer put it";
    ASSERT_NO_FATAL_FAILURE(ClickIntoTheSearchField());
    const wxSize field = search->GetClientSize();
    // Letters no title has: the list is empty once the typing pause ends.
    for (unsigned long letter : {XK_q, XK_x, XK_z})
        XInput::key(letter);
    ASSERT_TRUE(MediaTest::RunUntil([&] { return search->GetValue() == "qxz" && list->GetItemCount() == 0; }));
    // The clear button sits at the field's right end; the note that says
    // nothing was found lets the click through.
    XInput::click(search, wxPoint(field.x - field.y / 2, field.y / 2));
    ASSERT_TRUE(MediaTest::RunUntil([&] { return search->GetValue().empty(); }, 10)) << search->GetValue();
    ASSERT_TRUE(ShowsRows(3)) << list->GetItemCount() << " rows";

    ASSERT_NO_FATAL_FAILURE(TabFromTheSearchFieldToTheList());
    Zida::ContentItem* const second = list->GetRowItem(1);
    XInput::key(XK_Down);
    EXPECT_TRUE(MediaTest::RunUntil([&] { return Selects(second); }, 5));
}

// The note that a search found nothing shows below the field, readably, and
// leaves the keyboard to the field: a person who mistyped corrects the text
// at once, with Backspace, Shift+Home and more letters.
TEST_F(FilledLibraryTest, TheNoteThatASearchFoundNothingLeavesTheKeysToTheField)
{
    auto* search = findChild<wxSearchCtrl>(window);
    ASSERT_TRUE(MediaTest::RunUntil([&] { return VornTest::placedByToolkit(window, search); }))
        << "GTK never placed the search field where its sizer put it";
    ASSERT_NO_FATAL_FAILURE(ClickIntoTheSearchField());
    for (unsigned long letter : {XK_q, XK_x, XK_z})
        XInput::key(letter);
    wxStaticText* title = nullptr;
    wxStaticText* message = nullptr;
    const auto shownNote = [&] {
        title = shownNoteText(search, "No content found");
        message = shownNoteText(search, "There is no content matching your search criteria");
        return title && message && gtk_widget_get_mapped(title->GetParent()->GetHandle());
    };
    ASSERT_TRUE(MediaTest::RunUntil([&] { return list->GetItemCount() == 0 && shownNote(); }))
        << list->GetItemCount() << " rows";
    const wxRect field = search->GetScreenRect();
    const wxRect note = title->GetParent()->GetScreenRect();
    EXPECT_GE(note.GetTop(), field.GetBottom() - 2) << "the note covers the field";
    EXPECT_TRUE(note.Intersects(wxRect(field.GetLeft(), note.GetTop(), field.GetWidth(), note.GetHeight())))
        << "the note is not below the field";
    for (wxStaticText* text : {title, message}) {
        double contrast = 0;
        EXPECT_TRUE(MediaTest::RunUntil(
            [&] { return (contrast = VornTest::textContrast(text->GetScreenRect())) >= 4.5; }, 10))
            << "\"" << text->GetLabel() << "\" contrast " << contrast;
    }

    XInput::key(XK_BackSpace);
    XInput::key(XK_BackSpace);
    EXPECT_TRUE(MediaTest::RunUntil([&] { return search->GetValue() == "q"; }, 10)) << search->GetValue();
    XInput::key(XK_a);
    EXPECT_TRUE(MediaTest::RunUntil([&] { return search->GetValue() == "qa"; }, 10)) << search->GetValue();
    // Shift+Home selects the text, and the next letter replaces it.
    XInput::key(XK_Home, {XK_Shift_L});
    XInput::key(XK_c);
    EXPECT_TRUE(MediaTest::RunUntil([&] { return search->GetValue() == "c"; }, 10)) << search->GetValue();
    EXPECT_EQ(search, wxWindow::FindFocus());
    // The corrected search lists what it finds.
    EXPECT_TRUE(MediaTest::RunUntil([&] { return list->GetItemCount() > 0; })) << "nothing listed for \"c\"";
}

TEST_F(KeyboardFocusTest, RightAfterPlaybackStartsSpacePausesAndArrowsSeek)
{
    const std::vector<Zida::ContentItem*> films = AddFilms({"Long Film"}, MediaTest::testMedia().longVideo());
    XInput::click(list, RowPoint(films[0], RowPart::Text));
    ASSERT_TRUE(MediaTest::RunUntil([&] { return wxWindow::FindFocus() == list; }));
    XInput::key(XK_Return);
    ASSERT_TRUE(WaitOrExplain([&] { return Playing() && window->m_timeSlider->IsEnabled(); }));

    XInput::key(XK_space);
    ASSERT_TRUE(MediaTest::RunUntil([&] { return !Playing(); }, 5));
    const long paused = Position();
    XInput::key(XK_Right);
    ASSERT_TRUE(MediaTest::RunUntil([&] { return Position() >= paused + 9000; }, 10)) << paused << " " << Position();
    XInput::key(XK_Left);
    EXPECT_TRUE(MediaTest::RunUntil([&] { return Position() < paused + 1000; }, 10)) << paused << " " << Position();
    XInput::key(XK_space);
    EXPECT_TRUE(MediaTest::RunUntil([&] { return Playing(); }, 5));
}

TEST_F(KeyboardFocusTest, ADvdMenuTakesTheKeysAsSoonAsItShows)
{
    Zida::RemuxNavHelper* navigation = nullptr;
    ASSERT_NO_FATAL_FAILURE(PlayDiscToItsMenu(navigation));

    // No click into the picture first.
    XInput::key(XK_Down);
    ASSERT_TRUE(MediaTest::RunUntil([&] { return navigation->currentButton() == 2; }, 5));
    XInput::key(XK_Return);
    ASSERT_TRUE(MediaTest::RunUntil([&] { return !navigation->isInMenu() && navigation->currentTitle() == 2; }));

    // The window's shortcut for the disc's menu, while the picture has the
    // keys; paused, so that the title cannot reach its end and the menu
    // meanwhile.
    XInput::key(XK_space);
    ASSERT_TRUE(MediaTest::RunUntil([&] { return !Playing(); }, 5));
    XInput::key(XK_m, {XK_Control_L});
    EXPECT_TRUE(MediaTest::RunUntil([&] { return navigation->isInMenu(); }));
}

// Alt+Return is the Play menu's full screen wherever the disc stands: the
// modifier makes it the window's shortcut, never the menu's Return.
struct FullScreenKeyCase {
    const char* name;
    bool inTitle;  // a title plays (else the title menu shows)
};

const FullScreenKeyCase kFullScreenKeyCases[] = {
    {"InTheDiscsMenu", false},
    {"InATitle", true},
};

class FullScreenKeyTest : public KeyboardFocusTest, public ::testing::WithParamInterface<FullScreenKeyCase> {};

TEST_P(FullScreenKeyTest, AltReturnTogglesFullScreen)
{
    const FullScreenKeyCase& test = GetParam();
    Zida::RemuxNavHelper* navigation = nullptr;
    ASSERT_NO_FATAL_FAILURE(PlayDiscToItsMenu(navigation));
    if (test.inTitle) {
        XInput::key(XK_Return);
        ASSERT_TRUE(WaitOrExplain(
            [&] { return !navigation->isInMenu() && navigation->currentTitle() == 1 && Playing(); }));
        // Paused, so that the title cannot reach its end and the menu
        // while the window manager changes the window.
        XInput::key(XK_space);
        ASSERT_TRUE(MediaTest::RunUntil([&] { return !Playing(); }, 5));
    }
    const auto standsWhereItWas = [&] {
        return navigation->isInMenu() == !test.inTitle && (!test.inTitle || navigation->currentTitle() == 1);
    };

    XInput::key(XK_Return, {XK_Alt_L});
    ASSERT_TRUE(MediaTest::RunUntil([&] { return window->IsFullScreen(); }, 10)) << "Alt+Return left the window as it was";
    EXPECT_TRUE(standsWhereItWas()) << "in menu " << navigation->isInMenu() << ", title " << navigation->currentTitle();
    XInput::key(XK_Return, {XK_Alt_L});
    ASSERT_TRUE(MediaTest::RunUntil([&] { return !window->IsFullScreen(); }, 10)) << "the second Alt+Return kept full screen";
    EXPECT_TRUE(standsWhereItWas()) << "in menu " << navigation->isInMenu() << ", title " << navigation->currentTitle();
}

INSTANTIATE_TEST_SUITE_P(Disc, FullScreenKeyTest, ::testing::ValuesIn(kFullScreenKeyCases),
                         [](const ::testing::TestParamInfo<FullScreenKeyCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace PlayerTest
