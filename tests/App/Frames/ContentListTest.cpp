// The main window's layout: its menus, the controls it creates and where they
// sit, the set-once sash positions, and which hook each user event reaches.

#include "Controls/ContentItemsListBox.h"
#include "ContentListProbe.h"
#include "LayoutInspection.h"
#include "SyntheticInput.h"
#include "Controls/wxCustomSlider.h"
#include "Controls/wxFlatButton.h"
#include "support/Polling.h"

#include <gtest/gtest.h>

#include <wx/animate.h>
#include <wx/app.h>
#include <wx/choice.h>
#include <wx/dataview.h>
#include <wx/font.h>
#include <wx/gauge.h>
#include <wx/hyperlink.h>
#include <wx/infobar.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/srchctrl.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/stockitem.h>
#include <wx/webview.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// Copies the bytes while the temporary buffer returned by utf8_str() still exists. Comparing
// std::string instead of wxString also gives gtest readable text to print when a label differs.
std::string Utf8(const wxString& text)
{
    return std::string(text.utf8_str());
}

// Fixture that builds a new ContentListProbe before each test, so calls recorded, buttons enabled
// or sizes set by one test cannot reach the next.
class ContentListTest : public ::testing::Test
{
protected:
    void SetUp() override { frame.reset(new ContentListProbe); }

    // Deletes the frame directly. wxWidgets' Destroy() would put a top-level window on a list that
    // is emptied later in idle time, and the frame could then still be alive when the next test
    // builds its own.
    struct FrameDeleter
    {
        void operator()(ContentListProbe* frame) const { delete frame; }
    };
    std::unique_ptr<ContentListProbe, FrameDeleter> frame;
};

// ---------------------------------------------------------------- menus

struct MenuRow
{
    // Indexes the menus, titles and positions arrays of the order test, so a new menu needs a new
    // entry in each of them and a higher loop bound.
    int menu;  // 0 Account, 1 Play, 2 Help
    int id;    // wxID_SEPARATOR for a separator
    // Null means that the item was created without a text of its own, and the toolkit's stock
    // label for the id is expected. The help row uses this.
    const char* label;
    wxItemKind kind;
    bool enabled;
    // Name the probe records when the command arrives. Null for separators, which the command test
    // passes over.
    const char* hook;
};

// The rows of one menu must stand in the order in which the menu shows them, because a row's
// position is found by counting. Separators count too: the row for id 1002 is the fourth of menu
// 0, so it is looked up at position 3. The two separators in a row in menu 1 are both expected.
const MenuRow kMenuRows[] = {
    {0, 1000, "&Sign In...", wxITEM_NORMAL, false, "OnSignInClicked"},
    {0, 1001, "&Redeem Code...", wxITEM_NORMAL, false, "OnRedeemCodeClicked"},
    {0, wxID_SEPARATOR, "", wxITEM_SEPARATOR, true, nullptr},
    {0, 1002, "&Update Content\tF5", wxITEM_NORMAL, false, "OnViewRefreshClicked"},
    {0, 1003, "&Shop...", wxITEM_NORMAL, false, "shopAction"},
    {0, 1004, "&News...", wxITEM_NORMAL, false, "OnNewsClicked"},
    {0, wxID_SEPARATOR, "", wxITEM_SEPARATOR, true, nullptr},
    {0, wxID_PREFERENCES, "S&ettings...", wxITEM_NORMAL, true, "settingsAction"},
    {0, wxID_SEPARATOR, "", wxITEM_SEPARATOR, true, nullptr},
    {0, wxID_EXIT, "E&xit", wxITEM_NORMAL, true, "exitAction"},
    {1, 1007, "&Play/Pause\tCtrl+P", wxITEM_NORMAL, true, "itemPlayAction"},
    {1, 1008, "&Stop\tCtrl+S", wxITEM_NORMAL, true, "itemStopAction"},
    {1, 1009, "Pre&vious\tCtrl+B", wxITEM_NORMAL, true, "skipPrevAction"},
    {1, 1010, "&Next\tCtrl+F", wxITEM_NORMAL, true, "skipNextAction"},
    {1, 1011, "Menu\tCtrl+M", wxITEM_NORMAL, false, "mediaMenuAction"},
    {1, wxID_SEPARATOR, "", wxITEM_SEPARATOR, true, nullptr},
    {1, wxID_SEPARATOR, "", wxITEM_SEPARATOR, true, nullptr},
    {1, 1012, "&Repeat", wxITEM_CHECK, true, "mediaRepeatAction"},
    {1, 1013, "&Shuffle", wxITEM_CHECK, true, "mediaShuffleAction"},
    {1, wxID_SEPARATOR, "", wxITEM_SEPARATOR, true, nullptr},
    {1, 1014, "&Full Screen\tAlt+Enter", wxITEM_NORMAL, false, "fullscreenAction"},
    {1, 1015, "&Mute", wxITEM_CHECK, true, "muteAction"},
    {2, 1016, "Contact &support...", wxITEM_NORMAL, true, "supportReportAction"},
    {2, wxID_HELP, nullptr, wxITEM_NORMAL, true, "showHelpAction"},
    {2, wxID_SEPARATOR, "", wxITEM_SEPARATOR, true, nullptr},
    {2, wxID_ABOUT, "&About...", wxITEM_NORMAL, true, "aboutAction"},
};

// Walks the table once with a separate running position for each menu, then compares the final
// counts with the real ones. Kind, id, label, enabled state and check state are compared at each
// position, so a swapped pair of items fails even though both are present.
TEST_F(ContentListTest, MenusHoldTheirItemsInOrder)
{
    ASSERT_EQ(frame->m_menubar, frame->GetMenuBar());
    ASSERT_EQ(3u, frame->m_menubar->GetMenuCount());
    const wxMenu* menus[] = {frame->m_accountMenu, frame->m_playMenu, frame->m_helpMenu};
    const char* titles[] = {"&Account", "&Play", "H&elp"};
    size_t positions[3] = {0, 0, 0};
    for (int m = 0; m < 3; ++m) {
        EXPECT_EQ(menus[m], frame->m_menubar->GetMenu(m));
        EXPECT_EQ(titles[m], Utf8(frame->m_menubar->GetMenuLabel(m)));
    }

    for (const MenuRow& row : kMenuRows) {
        // Advanced before any check or continue, so a separator uses up its position as well and
        // the rows after it stay aligned.
        const size_t position = positions[row.menu]++;
        SCOPED_TRACE(testing::Message() << "menu " << row.menu << " position " << position);
        // Stops the test when a menu is shorter than its rows, because the item found at this
        // position is dereferenced right below.
        ASSERT_LT(position, menus[row.menu]->GetMenuItemCount());
        const wxMenuItem* item = menus[row.menu]->FindItemByPosition(position);
        EXPECT_EQ(row.kind, item->GetKind());
        if (row.kind == wxITEM_SEPARATOR)
            continue;
        EXPECT_EQ(row.id, item->GetId());
        // The label is compared with its mnemonic and accelerator, so "&Stop" without "\tCtrl+S"
        // would fail. For a null label the expected text is asked from the toolkit, since it can
        // depend on the platform and the language.
        const wxString expected =
            row.label != nullptr ? wxString::FromUTF8(row.label) : wxGetStockLabel(row.id, wxSTOCK_WITH_MNEMONIC);
        EXPECT_EQ(Utf8(expected), Utf8(item->GetItemLabel()));
        EXPECT_EQ(row.enabled, item->IsEnabled());
        // wxWidgets supplies help strings for stock ids such as wxID_EXIT, so only items with ids
        // of the program's own are required to have none.
        if (!wxIsStockID(row.id)) {
            EXPECT_TRUE(item->GetHelp().empty()) << "stock items carry the toolkit's help";
        }
        if (row.kind == wxITEM_CHECK) {
            EXPECT_FALSE(item->IsChecked());
        }
    }
    // The loop over the rows proves that the listed items exist. Only this count shows that
    // nothing follows them: after the loop positions[m] is the number of rows for menu m.
    for (int m = 0; m < 3; ++m)
        EXPECT_EQ(positions[m], menus[m]->GetMenuItemCount()) << "menu " << m << " has no further items";
}

// GetItemLabelText() strips the mnemonic and accelerator, so this pins the visible word itself,
// whereas the order test merely compares the item with whatever the toolkit returns.
TEST_F(ContentListTest, HelpItemShowsTheStockLabel)
{
    const wxMenuItem* help = frame->m_helpMenu->FindItem(wxID_HELP);
    ASSERT_NE(nullptr, help);
    EXPECT_EQ("Help", Utf8(help->GetItemLabelText()));
}

// Sends the command straight to the frame without opening a menu, so the items that start disabled
// are covered too. The expected value is a list of exactly one name: a second hook, or the same
// hook called twice, fails as well.
TEST_F(ContentListTest, EveryMenuCommandReachesItsHook)
{
    for (const MenuRow& row : kMenuRows) {
        if (row.hook == nullptr)
            continue;
        wxCommandEvent command(wxEVT_MENU, row.id);
        command.SetEventObject(frame.get());
        frame->ProcessWindowEvent(command);
        EXPECT_EQ(Calls{row.hook}, frame->TakeCalls()) << "command " << row.id;
    }
}

// ---------------------------------------------------------------- hooks

struct ButtonRow
{
    const char* name;
    // A pointer to member, because the table is static while each test has its own frame. It is
    // resolved against the live frame with frame.get()->*row.button.
    wxFlatButton* ContentListProbe::*button;
    const char* tooltip;
    const char* hook;
    // State right after construction, before any content is loaded. Shuffle, repeat and menu start
    // hidden, and fullscreen starts shown but disabled.
    bool shown;
    bool enabled;
};

const ButtonRow kButtonRows[] = {
    {"prev", &ContentListProbe::m_prevButton, "Previous", "skipPrevAction", true, true},
    {"play", &ContentListProbe::m_playButton, "Play/Pause", "itemPlayAction", true, true},
    {"stop", &ContentListProbe::m_stopButton, "Stop", "itemStopAction", true, true},
    {"next", &ContentListProbe::m_nextButton, "Next", "skipNextAction", true, true},
    {"shuffle", &ContentListProbe::m_shuffleButton, "Shuffle", "mediaShuffleAction", false, true},
    {"repeat", &ContentListProbe::m_repeatButton, "Repeat", "mediaRepeatAction", false, true},
    {"menu", &ContentListProbe::m_menuButton, "Menu", "mediaMenuAction", false, true},
    {"mute", &ContentListProbe::m_muteButton, "Mute/Unmute", "muteAction", true, true},
    {"fullscreen", &ContentListProbe::m_fullscreenButton, "Fullscreen", "fullscreenAction", true, false},
};

// The hook names are those of the Play menu's rows, so a button and its menu item are held to the
// same hook. The starting state has to be read before the click, because the click part enables
// the button.
TEST_F(ContentListTest, PlayerButtonsStartAsTheirCommandsAndClickTheSameHooks)
{
    for (const ButtonRow& row : kButtonRows) {
        SCOPED_TRACE(row.name);
        wxFlatButton* button = frame.get()->*row.button;
        ASSERT_NE(nullptr, button);
        EXPECT_EQ(frame->m_playerControlPanel, button->GetParent());
        EXPECT_EQ(row.tooltip, Utf8(button->GetToolTipText()));
        EXPECT_EQ(row.shown, button->IsShown());
        EXPECT_EQ(row.enabled, button->IsEnabled());
        EXPECT_FALSE(button->GetBitmap().IsOk()) << "the main window puts the pictures in";

        // The fullscreen button starts disabled, and a disabled control would not turn the mouse
        // events into a click.
        button->Enable();
        // Entering, pressing and releasing at the same point inside the button makes one whole
        // click. The three events must stay in this order.
        SendMouse(button, wxEVT_ENTER_WINDOW, 2, 2);
        SendMouse(button, wxEVT_LEFT_DOWN, 2, 2);
        SendMouse(button, wxEVT_LEFT_UP, 2, 2);
        // Runs the event queue before the calls are read, so a click that is posted instead of
        // handled at once still counts for this row and cannot spill into the next.
        DeliverPostedEvents();
        EXPECT_EQ(Calls{row.hook}, frame->TakeCalls());
    }
}

// One user event of a control, and the hook it must reach.
struct HookRow
{
    const char* hook;
    std::function<void(ContentListProbe&)> raise;
};

// Takes the event by value, so callers can pass a temporary, and the template keeps its real type
// without slicing. Object and id are set to those of the window because handlers may be bound to a
// certain id. Processing is synchronous: the hook has run when this returns.
template <typename Event>
void Raise(wxWindow* window, Event event)
{
    event.SetEventObject(window);
    event.SetId(window->GetId());
    window->ProcessWindowEvent(event);
}

// Key and mouse rows go through the synthetic input helpers, the others through Raise. A size row
// only delivers an event carrying that size, and the test itself does not resize the window.
const HookRow kHookRows[] = {
    {"frameActivate", [](ContentListProbe& f) { Raise(&f, wxActivateEvent(wxEVT_ACTIVATE, true)); }},
    {"OnClose", [](ContentListProbe& f) { Raise(&f, wxCloseEvent(wxEVT_CLOSE_WINDOW)); }},
    {"frameKeyDown", [](ContentListProbe& f) { SendKey(&f, 'A'); }},
    {"frameSizeChanged", [](ContentListProbe& f) { Raise(&f, wxSizeEvent(wxSize(900, 600))); }},
    {"OnCategoryDataViewSizeChanged",
     [](ContentListProbe& f) { Raise(f.m_categoryDataViewCtrl, wxSizeEvent(wxSize(180, 300))); }},
    {"OnFilterChoiceSelected",
     [](ContentListProbe& f) { Raise(f.m_filterChoice, wxCommandEvent(wxEVT_CHOICE)); }},
    {"OnDownloadSuspendClicked",
     [](ContentListProbe& f) {
         // The wxID_ANY given here does not last, since Raise replaces it with the id of the link
         // before the event is processed.
         Raise(f.m_downloadSuspendLink, wxHyperlinkEvent(f.m_downloadSuspendLink, wxID_ANY, wxString()));
     }},
    {"OnDownloadCancelClicked",
     [](ContentListProbe& f) {
         Raise(f.m_downloadCancelLink, wxHyperlinkEvent(f.m_downloadCancelLink, wxID_ANY, wxString()));
     }},
    {"OnShopLinkClicked",
     [](ContentListProbe& f) { Raise(f.m_shopLink, wxHyperlinkEvent(f.m_shopLink, wxID_ANY, wxString())); }},
    {"videoPanelMotion", [](ContentListProbe& f) { SendMouse(f.m_videoPanel, wxEVT_MOTION, 10, 10); }},
    {"metaDataPanelErase", [](ContentListProbe& f) { Raise(f.m_metaDataPanel, wxEraseEvent()); }},
    {"chapterKeyDown", [](ContentListProbe& f) { SendKey(f.m_chapterListCtrl, WXK_RETURN); }},
    {"chapterSelectDblClick",
     [](ContentListProbe& f) { SendMouse(f.m_chapterListCtrl, wxEVT_LEFT_DCLICK, 5, 5); }},
    {"contentListAction",
     [](ContentListProbe& f) { SendMouse(f.m_contentItemsListBox, wxEVT_LEFT_DCLICK, 5, 5); }},
};

// One frame serves the whole table. Each row is compared with exactly one call, so a hook called
// by a neighbouring control's event would show up here.
TEST_F(ContentListTest, ControlEventsReachTheirHooks)
{
    for (const HookRow& row : kHookRows) {
        row.raise(*frame);
        EXPECT_EQ(Calls{row.hook}, frame->TakeCalls());
    }
}

// Painting cannot be raised like the other events, because the toolkit starts it. The frame is
// shown, the panel gets a real area and is invalidated, and the event loop is then run until the
// paint hook has been called.
TEST_F(ContentListTest, MetaDataPanelPaintingReachesItsHook)
{
    frame->Show();
    frame->m_metaDataPanel->SetSize(100, 100);
    // Kept outside the polled function so that a paint seen in one round is not forgotten in a
    // later one. Other recorded calls, such as those caused by showing the frame, are passed over.
    bool painted = false;
    frame->m_metaDataPanel->Refresh();
    EXPECT_TRUE(VornTest::waitUntil([&] {
        // The argument true makes a nested call return quietly where wxWidgets would otherwise
        // complain about yielding recursively.
        wxTheApp->Yield(true);
        for (const std::string& call : frame->TakeCalls())
            painted = painted || call == "metaDataPanelPaint";
        return painted;
    }));
}

// The layout's own hooks let the toolkit's processing go on.
class SkippingHooks : public ContentList
{
public:
    SkippingHooks() : ContentList(nullptr) {}

    // Clears the skipped flag, calls the hook and reports whether the hook set it again. Event is
    // deduced from both the hook and the argument, so pairing a hook with the wrong event type
    // does not compile.
    template <typename Event>
    static bool Skips(void (ContentList::*hook)(Event&), Event&& event, SkippingHooks& self)
    {
        event.Skip(false);
        (self.*hook)(event);
        return event.GetSkipped();
    }

    // Returns the names of hooks that swallowed their event, so an empty list means success and a
    // failure prints which ones to look at. Hooks with the same event type are grouped in a table
    // or a list.
    std::vector<std::string> NotSkipping()
    {
        std::vector<std::string> failures;
        auto check = [&failures](const char* name, bool skipped) {
            if (!skipped)
                failures.emplace_back(name);
        };
        check("frameActivate", Skips(&SkippingHooks::frameActivate, wxActivateEvent(), *this));
        check("OnClose", Skips(&SkippingHooks::OnClose, wxCloseEvent(), *this));
        check("frameKeyDown", Skips(&SkippingHooks::frameKeyDown, wxKeyEvent(), *this));
        check("frameSizeChanged", Skips(&SkippingHooks::frameSizeChanged, wxSizeEvent(), *this));
        const std::pair<const char*, void (ContentList::*)(wxCommandEvent&)> commands[] = {
            {"OnSignInClicked", &SkippingHooks::OnSignInClicked},
            {"OnRedeemCodeClicked", &SkippingHooks::OnRedeemCodeClicked},
            {"OnViewRefreshClicked", &SkippingHooks::OnViewRefreshClicked},
            {"shopAction", &SkippingHooks::shopAction},
            {"OnNewsClicked", &SkippingHooks::OnNewsClicked},
            {"settingsAction", &SkippingHooks::settingsAction},
            {"exitAction", &SkippingHooks::exitAction},
            {"itemPlayAction", &SkippingHooks::itemPlayAction},
            {"itemStopAction", &SkippingHooks::itemStopAction},
            {"skipPrevAction", &SkippingHooks::skipPrevAction},
            {"skipNextAction", &SkippingHooks::skipNextAction},
            {"mediaMenuAction", &SkippingHooks::mediaMenuAction},
            {"mediaRepeatAction", &SkippingHooks::mediaRepeatAction},
            {"mediaShuffleAction", &SkippingHooks::mediaShuffleAction},
            {"fullscreenAction", &SkippingHooks::fullscreenAction},
            {"muteAction", &SkippingHooks::muteAction},
            {"supportReportAction", &SkippingHooks::supportReportAction},
            {"showHelpAction", &SkippingHooks::showHelpAction},
            {"aboutAction", &SkippingHooks::aboutAction},
            {"OnFilterChoiceSelected", &SkippingHooks::OnFilterChoiceSelected},
        };
        for (const auto& command : commands)
            check(command.first, Skips(command.second, wxCommandEvent(), *this));
        check("OnCategoryDataViewSizeChanged",
              Skips(&SkippingHooks::OnCategoryDataViewSizeChanged, wxSizeEvent(), *this));
        // The three hooks have one common pointer type, which is what lets the braces form a list
        // to loop over. They share one name in the failure list.
        for (auto hook : {&SkippingHooks::OnDownloadSuspendClicked, &SkippingHooks::OnDownloadCancelClicked,
                          &SkippingHooks::OnShopLinkClicked})
            check("hyperlink hook", Skips(hook, wxHyperlinkEvent(), *this));
        for (auto hook : {&SkippingHooks::contentListAction, &SkippingHooks::videoPanelMotion,
                          &SkippingHooks::chapterSelectDblClick})
            check("mouse hook", Skips(hook, wxMouseEvent(), *this));
        check("metaDataPanelErase", Skips(&SkippingHooks::metaDataPanelErase, wxEraseEvent(), *this));
        check("chapterKeyDown", Skips(&SkippingHooks::chapterKeyDown, wxKeyEvent(), *this));
        return failures;
    }
};

TEST(ContentListDefaults, EveryHookLetsTheEventGoOn)
{
    auto* layout = new SkippingHooks;
    EXPECT_EQ(std::vector<std::string>{}, layout->NotSkipping());
    delete layout;
}

// A handler that skips its event does not count as having handled it, so ProcessWindowEvent
// returns false and the toolkit may go on looking for another handler.
TEST(ContentListDefaults, UnhandledMenuCommandIsLeftToTheToolkit)
{
    auto* layout = new SkippingHooks;
    wxCommandEvent command(wxEVT_MENU, ID_SIGN_IN);
    command.SetEventObject(layout);
    EXPECT_FALSE(layout->ProcessWindowEvent(command)) << "nothing handled it";
    delete layout;
}

}  // namespace
