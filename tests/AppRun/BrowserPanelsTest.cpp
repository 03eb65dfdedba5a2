// The main window's detail panel with its action links, the removal prompt,
// the download and recommendations panels, and content from outside (discs
// and folders with meta files, dropped files), in the running application
// over a real content manager in temporary folders.

#include "AppRun.h"

#include "App/WindowSearch.h"
#include "Controls/ContentItemsListBox.h"
#include "Frames/VornMoviesContentList.h"
#include "SUUpdateChecker.h"
#include "Shell/VornMoviesApp.h"
#include "Components/WebViewHelper.h"

#include "item/ContentItem.h"
#include "manager/ContentManager.h"
#include "manager/UserAction.h"
#include "support/FakeBrowser.h"
#include "support/TempDir.h"
#include "support/service/ServiceStandIn.h"
#include "support/toolkit/TextContrast.h"
#include "support/toolkit/ToolkitPlace.h"

#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Format.h>
#include <Poco/Path.h>

#include <gtest/gtest.h>

#include <initializer_list>

#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/msgdlg.h>
#include <wx/hyperlink.h>
#include <wx/infobar.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/srchctrl.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>
#include <wx/webview.h>
#include <gtk/gtk.h>
#include <wx/generic/hyperlink.h>
#include <wx/generic/statbmpg.h>
#include <wx/generic/stattextg.h>
#include <wx/bmpbuttn.h>
#include <wx/stattext.h>
#include <wx/statbmp.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using VornTest::AppRun;
using VornTest::placedByToolkit;
using VornTest::toolkitPlace;
using Zida::ContentItem;

std::string utf8(const wxString& text)
{
    return std::string(text.utf8_str());
}

void writeFile(const std::string& path, const std::string& bytes)
{
    Poco::File(Poco::Path(path).parent()).createDirectories();
    std::ofstream(path, std::ios::binary) << bytes;
}

// Every window below the window, depth first.
void collect(wxWindow* window, std::vector<wxWindow*>& windows)
{
    for (wxWindow* child : window->GetChildren()) {
        windows.push_back(child);
        collect(child, windows);
    }
}

std::vector<wxWindow*> descendants(wxWindow* window)
{
    std::vector<wxWindow*> windows;
    collect(window, windows);
    return windows;
}

std::string describe(const wxRect& rect)
{
    return utf8(wxString::Format("%d,%d %dx%d", rect.x, rect.y, rect.width, rect.height));
}

wxPoint centreOf(const wxWindow* window)
{
    const wxRect where = window->GetScreenRect();
    return wxPoint(where.GetLeft() + where.GetWidth() / 2, where.GetTop() + where.GetHeight() / 2);
}

// The frame reports its new size at once, while GTK lays the window out at
// that size only later: a point is taken once GTK has placed the control
// where the sizers put it, or a click would go where it was.
bool pointedAtItsCentre(wxWindow* frame, wxWindow* control)
{
    return placedByToolkit(frame, control) && control->IsShownOnScreen() &&
           wxFindWindowAtPoint(centreOf(control)) == control;
}

bool isItemLinkId(int id)
{
    return id == ID_PLAY_PAUSE || id == wxID_DELETE ||
           (id >= VornMoviesContentList::ID_ITEM_BURN && id <= VornMoviesContentList::ID_ITEM_FEEDBACK);
}

// The detail panel's action links in their order: label, and "*" for an
// enabled one.
std::vector<std::string> actionLinks(wxWindow* frame)
{
    std::vector<std::string> links;
    for (wxWindow* window : descendants(frame)) {
        auto* link = dynamic_cast<wxGenericHyperlinkCtrl*>(window);
        if (link != nullptr && isItemLinkId(link->GetId()))
            links.push_back(utf8(link->GetLabel()) + (link->IsEnabled() ? "*" : ""));
    }
    return links;
}

wxGenericHyperlinkCtrl* actionLink(wxWindow* frame, int id)
{
    for (wxWindow* window : descendants(frame)) {
        auto* link = dynamic_cast<wxGenericHyperlinkCtrl*>(window);
        if (link != nullptr && link->GetId() == id)
            return link;
    }
    return nullptr;
}

// The property rows as "name value".
std::vector<std::string> propertyRows(wxWindow* frame)
{
    std::vector<std::string> rows;
    for (wxWindow* window : descendants(frame)) {
        auto* name = dynamic_cast<wxStaticText*>(window);
        if (name == nullptr || name->GetLabel() != "Status:")
            continue;
        wxSizer* sizer = name->GetContainingSizer();
        const wxSizerItemList& items = sizer->GetChildren();
        for (size_t i = 0; i + 1 < items.size(); i += 2) {
            auto* key = static_cast<wxStaticText*>(items[i]->GetWindow());
            auto* value = static_cast<wxStaticText*>(items[i + 1]->GetWindow());
            rows.push_back(utf8(key->GetLabel()) + " " + utf8(value->GetLabel()));
        }
    }
    return rows;
}

// Answers message boxes from a script, keeping what each asked.
class ScriptedAnswers : public wxModalDialogHook {
public:
    explicit ScriptedAnswers(int answer) : answer(answer) { Register(); }
    ~ScriptedAnswers() override { Unregister(); }

    struct Asked {
        wxString message;
        wxString caption;
        wxString yes;
        long style = 0;
    };
    std::vector<Asked> asked;
    int answer;

protected:
    int Enter(wxDialog* dialog) override
    {
        Asked question;
        question.caption = dialog->GetTitle();
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) {
            question.message = box->GetMessage();
            question.yes = box->GetYesLabel();
            question.style = box->GetMessageDialogStyle();
        }
        asked.push_back(question);
        return answer;
    }
    void Exit(wxDialog*) override {}
};

// The application on a library without account, ready for the test.
class BrowserPanels : public ::testing::Test {
protected:
    void SetUp() override
    {
        run.setUnreachableService();
        ASSERT_TRUE(run.start());
        frame = run.frame();
        ASSERT_NE(nullptr, frame);
        ASSERT_TRUE(run.runUntil([&] { return frame->IsEnabled() && manager().status() == Zida::ContentManager::Ready; }));
        // The library's own start-up work ends first, so that only the test
        // moves the download queue.
        manager().waitForTasks();
    }

    void TearDown() override
    {
        if (run.frame() != nullptr) {
            // A download the test left failing (nothing answers here) may
            // still offer its retry while the window closes.
            ScriptedAnswers leftovers(wxID_CANCEL);
            EXPECT_TRUE(run.quit());
        }
    }

    Zida::ContentManager& manager() { return run.app().m_contentManager; }

    // An item of the library as the catalogue would hold it; its content
    // file (when it has one) lies in the test's folder.
    ContentItem* addItem(const std::string& title, ContentItem::ContentType type,
                         enum ContentItem::StorageStatus storage, std::uint64_t projectId,
                         enum ContentItem::Visibility visibility = ContentItem::Shown)
    {
        auto* item = new ContentItem(&manager());
        item->Title = title;
        item->Type = type;
        item->StorageStatus = storage;
        item->ProjectId = projectId;
        item->Visibility = visibility;
        item->generateContentId(true);
        if (storage == ContentItem::StoredLocally) {
            const std::string file = run.dir.file("content/" + item->ContentId + ".vornmobile");
            writeFile(file, "content of " + title);
            item->uri = Zida::URI("file", file);
        }
        manager().addItem(item, true);
        return item;
    }

    AppRun run;
    VornMoviesContentList* frame = nullptr;
};

// ---------------------------------------------------------------- detail panel

struct LinkCase {
    const char* name;
    ContentItem::ContentType type;
    enum ContentItem::StorageStatus storage;
    std::uint64_t projectId;
    enum ContentItem::Visibility visibility;
    std::vector<std::string> links; // "*": enabled
};

TEST_F(BrowserPanels, TheDetailPanelOffersTheLinksOfTheItemsState)
{
    const LinkCase cases[] = {
        {"local video without account", ContentItem::PlainMediaFile, ContentItem::StoredLocally, 0, ContentItem::Shown,
         {"Play*", "Delete*"}},
        {"account e-book on this computer", ContentItem::EBook, ContentItem::StoredLocally, 11, ContentItem::Shown,
         {"Open*", "Export*", "Rate and Share*", "Remove*"}},
        {"account film in the cloud", ContentItem::VideoArchive, ContentItem::CloudOnly, 12, ContentItem::Shown,
         {"Play*", "Start download*", "Rate and Share*", "Hide*"}},
        {"account package on removable media", ContentItem::Package, ContentItem::RemovableMedia, 13,
         ContentItem::Shown, {"Open*", "Rate and Share*"}},
        {"hidden account film", ContentItem::VideoArchive, ContentItem::CloudOnly, 14, ContentItem::Hidden,
         {"Play*", "Start download*", "Rate and Share*", "Unhide*"}},
        {"expired audio", ContentItem::AudioCollection, ContentItem::CloudOnly, 15, ContentItem::Expired,
         {"Play*", "Export*", "Start download*", "Rate and Share*", "Unhide*"}},
    };
    for (const LinkCase& row : cases) {
        SCOPED_TRACE(row.name);
        ContentItem* item = addItem(row.name, row.type, row.storage, row.projectId, row.visibility);
        frame->UpdateItemCommands(item);
        EXPECT_EQ(row.links, actionLinks(frame));
        const std::vector<std::string> rows = propertyRows(frame);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ("Status: " + item->storageStatusDescription(), rows.front());
    }

    // No item: no links, "Status" "-" only.
    frame->UpdateItemCommands(nullptr);
    EXPECT_TRUE(actionLinks(frame).empty());
    EXPECT_EQ(std::vector<std::string>{"Status: -"}, propertyRows(frame));
    // Nothing is selected in this window yet: the same.
    frame->UpdateItemCommands();
    EXPECT_TRUE(actionLinks(frame).empty());
}

TEST_F(BrowserPanels, TheDescriptionShowsWithoutScriptsAndSendsOnlyWebLinksToTheBrowser)
{
    wxWebView* view = frame->GetDescriptionView();
    ASSERT_NE(nullptr, view);
    EXPECT_FALSE(WebViewHelper::ScriptsEnabled(view));

    ContentItem* plain = addItem("No words", ContentItem::VideoArchive, ContentItem::CloudOnly, 21);
    frame->UpdateItemCommands(plain);
    EXPECT_FALSE(view->IsShown()) << "an empty description hides the view";

    ContentItem* described = addItem("Words", ContentItem::VideoArchive, ContentItem::CloudOnly, 22);
    described->Summary = "<p onclick=\"alert(1)\">A <a href=\"https://example.com/more\">film</a>"
                         "<script>document.title='ran'</script></p>";
    frame->UpdateItemCommands(described);
    EXPECT_TRUE(view->IsShown());
    ASSERT_TRUE(run.runUntil([&] { return view->GetPageSource().Contains("example.com/more"); }, 20));
    EXPECT_FALSE(view->GetPageSource().Contains("<script")) << utf8(view->GetPageSource());
    EXPECT_FALSE(view->GetPageSource().Contains("onclick"));

    VornTest::FakeBrowser browser;
    std::vector<std::vector<std::string>> expected;
    struct Navigation {
        wxEventType type;
        const char* url;
        bool allowed;
        bool opened;
    };
    const Navigation navigations[] = {
        {wxEVT_WEBVIEW_NAVIGATING, "https://example.com/more", false, true},
        {wxEVT_WEBVIEW_NAVIGATING, "http://example.com/", false, true},
        {wxEVT_WEBVIEW_NAVIGATING, "about:blank", true, false},
        {wxEVT_WEBVIEW_NAVIGATING, "javascript:alert(1)", false, false},
        {wxEVT_WEBVIEW_NAVIGATING, "file:///etc/passwd", false, false},
        {wxEVT_WEBVIEW_NAVIGATING, "mailto:someone@example.com", false, false},
        {wxEVT_WEBVIEW_NEWWINDOW, "https://example.com/window", false, true},
        {wxEVT_WEBVIEW_NEWWINDOW, "file:///etc/passwd", false, false},
    };
    for (const Navigation& navigation : navigations) {
        SCOPED_TRACE(navigation.url);
        wxWebViewEvent event(navigation.type, view->GetId(), navigation.url, wxEmptyString);
        event.SetEventObject(view);
        view->GetEventHandler()->ProcessEvent(event);
        EXPECT_EQ(navigation.allowed, event.IsAllowed());
        // Each opened address arrives, as the opener's one argument, before
        // the next navigation starts.
        if (navigation.opened) {
            expected.push_back({navigation.url});
            EXPECT_EQ(expected, browser.calls(expected.size()));
        }
    }
    // The refused ones started nothing.
    EXPECT_EQ(expected, browser.calls(expected.size()));
    // The description stays in place.
    EXPECT_TRUE(view->GetPageSource().Contains("example.com/more"));
}

// Pixels of the window's area on the screen that pass the test.
int countPixels(const wxImage& screen, const wxRect& area, const std::function<bool(int, int, int)>& test)
{
    int count = 0;
    for (int y = std::max(0, area.GetTop()); y <= std::min(screen.GetHeight() - 1, area.GetBottom()); ++y) {
        for (int x = std::max(0, area.GetLeft()); x <= std::min(screen.GetWidth() - 1, area.GetRight()); ++x)
            count += test(screen.GetRed(x, y), screen.GetGreen(x, y), screen.GetBlue(x, y));
    }
    return count;
}

bool dark(int r, int g, int b)
{
    return r + g + b < 300;
}

bool linkBlue(int r, int g, int b)
{
    return b > r + 60 && b > g + 30;
}

TEST_F(BrowserPanels, TheDetailPanelIsDrawnReadableWithLiveLinks)
{
    ContentItem* item = addItem("Drawn film", ContentItem::VideoArchive, ContentItem::StoredLocally, 61);
    // The list takes the new item (and may select it, rebuilding the panel)
    // before the links below are looked at.
    wxTheApp->ProcessPendingEvents();
    frame->UpdateContentCommands();
    frame->UpdateItemCommands(item);
    frame->Raise();
    wxGenericHyperlinkCtrl* remove = actionLink(frame, wxID_DELETE);
    wxGenericHyperlinkCtrl* play = actionLink(frame, ID_PLAY_PAUSE);
    ASSERT_NE(nullptr, remove);
    ASSERT_NE(nullptr, play);
    ASSERT_TRUE(run.runUntil([&] { return remove->IsShownOnScreen(); }));
    wxWindow* title = wxWindow::FindWindowByLabel("Drawn film", frame);
    ASSERT_NE(nullptr, title);

    // Looked at once the toolkit has painted the panel: on a busy machine
    // that can take longer than any fixed pause.
    wxImage screen;
    run.runUntil([&] {
        screen = run.screenshot();
        return countPixels(screen, title->GetScreenRect(), dark) > 10 &&
               countPixels(screen, remove->GetScreenRect(), linkBlue) > 5 &&
               countPixels(screen, play->GetScreenRect(), linkBlue) > 5;
    }, 20);
    EXPECT_GT(countPixels(screen, title->GetScreenRect(), dark), 10) << "the title is drawn dark on light";
    EXPECT_GT(countPixels(screen, remove->GetScreenRect(), linkBlue), 5) << "the removal link is a link";
    EXPECT_GT(countPixels(screen, play->GetScreenRect(), linkBlue), 5) << "the play link is a link";
    wxWindow* status = wxWindow::FindWindowByLabel(wxString::FromUTF8(item->storageStatusDescription()), frame);
    if (status != nullptr && !item->storageStatusDescription().empty()) {
        EXPECT_GT(countPixels(screen, status->GetScreenRect(), dark), 5);
    }
}

// The panel's new links and property texts have their place in the toolkit
// as soon as the panel is filled, not only after a layout pass that the
// window can hold up: an unplaced control is neither drawn nor clicked.
TEST_F(BrowserPanels, TheDetailPanelsNewControlsArePlacedAtOnce)
{
    ContentItem* item = addItem("Placed film", ContentItem::VideoArchive, ContentItem::StoredLocally, 0);
    wxTheApp->ProcessPendingEvents();
    frame->UpdateContentCommands();
    ASSERT_TRUE(run.runUntil([&] { return frame->GetDescriptionView()->GetParent()->IsShownOnScreen(); }));
    frame->UpdateItemCommands(item);
    std::vector<wxWindow*> made = {actionLink(frame, ID_PLAY_PAUSE), actionLink(frame, wxID_DELETE),
                                   wxWindow::FindWindowByLabel("Status:", frame)};
    for (wxWindow* control : made) {
        ASSERT_NE(nullptr, control);
        SCOPED_TRACE(utf8(control->GetLabel()));
        EXPECT_EQ(describe(control->GetRect()), describe(toolkitPlace(control->GetHandle())));
    }
}

// The detail panel joins the item list at half of the room beside the
// categories when the first item comes, also after the window went idle
// while the library was empty, as it does when the catalogue comes late.
TEST_F(BrowserPanels, TheDetailPanelTakesHalfTheRoomWhenTheFirstItemComesLate)
{
    auto* splitter = wxDynamicCast(findChild<ContentItemsListBox>(frame)->GetParent()->GetParent(), wxSplitterWindow);
    ASSERT_NE(nullptr, splitter);
    ASSERT_FALSE(splitter->IsSplit()) << "the library holds nothing yet";
    wxTheApp->ProcessIdle();

    addItem("Late film", ContentItem::VideoArchive, ContentItem::CloudOnly, 12);
    wxTheApp->ProcessPendingEvents();
    frame->UpdateContentCommands();
    ASSERT_TRUE(splitter->IsSplit());
    wxTheApp->ProcessIdle();
    EXPECT_EQ(splitter->GetSize().x / 2, splitter->GetSashPosition()) << "the splitter is " << splitter->GetSize().x
                                                                       << " pixels wide";
}

// A click on an action link hands the keys back to the item list.
TEST_F(BrowserPanels, AnActionLinkGivesTheFocusBackToTheItemList)
{
    ContentItem* item = addItem("Focused film", ContentItem::VideoArchive, ContentItem::StoredLocally, 0);
    wxTheApp->ProcessPendingEvents();
    frame->UpdateItemCommands(item);
    frame->Raise();
    wxGenericHyperlinkCtrl* remove = actionLink(frame, wxID_DELETE);
    ASSERT_NE(nullptr, remove);
    auto* list = findChild<ContentItemsListBox>(frame);
    ASSERT_NE(nullptr, list);
    remove->SetFocus();
    ASSERT_TRUE(run.runUntil([&] { return wxWindow::FindFocus() == remove; }));

    ScriptedAnswers no(wxID_NO);
    wxHyperlinkEvent click(remove, remove->GetId(), remove->GetURL());
    remove->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(1u, no.asked.size()) << "the link's command ran";
    EXPECT_TRUE(run.runUntil([&] { return wxWindow::FindFocus() == list; }));
}

// A change of the selected item that leaves its commands as they were (its
// cover came, the catalogue wrote it again) keeps the links: a click pressed
// on one before the change and let go after it runs the link's command.
TEST_F(BrowserPanels, AClickOnALinkLandsThoughTheItemChangesWhileItIsPressed)
{
    ContentItem* item = addItem("Clicked film", ContentItem::VideoArchive, ContentItem::StoredLocally, 0);
    wxTheApp->ProcessPendingEvents();
    frame->UpdateContentCommands();
    frame->setSelectedItem(item);
    frame->Raise();
    ASSERT_TRUE(run.runQueuedEvents());
    wxGenericHyperlinkCtrl* remove = actionLink(frame, wxID_DELETE);
    ASSERT_NE(nullptr, remove);
    ASSERT_TRUE(run.runUntil([&] { return pointedAtItsCentre(frame, remove); }));
    int presses = 0;
    remove->Bind(wxEVT_LEFT_DOWN, [&](wxMouseEvent& event) {
        ++presses;
        event.Skip();
    });
    int changes = 0;
    findChild<ContentItemsListBox>(frame)->Bind(wxEVT_CONTENTITEM_CHANGED, [&](ContentItemEvent& event) {
        ++changes;
        event.Skip();
    });

    ScriptedAnswers no(wxID_NO);
    wxUIActionSimulator pointer;
    pointer.MouseMove(centreOf(remove));
    pointer.MouseDown();
    ASSERT_TRUE(run.runUntil([&] { return presses == 1; }));
    manager().notifyItemChange(item, Zida::ContentItemChange::Changed, std::string());
    ASSERT_TRUE(run.runUntil([&] { return changes == 1; }));
    pointer.MouseUp();
    EXPECT_TRUE(run.runUntil([&] { return no.asked.size() == 1; })) << "the click ran no command";
}

// ---------------------------------------------------------------- removal

TEST_F(BrowserPanels, RemovalAsksByTheItemsStateAndChangesNothingWithoutYes)
{
    struct RemovalCase {
        const char* title;
        enum ContentItem::StorageStatus storage;
        std::uint64_t projectId;
        const char* button;
        const char* question;
    };
    const RemovalCase cases[] = {
        {"Only here", ContentItem::StoredLocally, 0, "Delete", "Are you sure you want to delete this content?"},
        {"Bought and kept", ContentItem::StoredLocally, 31, "Remove from computer",
         "Are you sure you want to remove this content?"},
        {"Bought, in the cloud", ContentItem::CloudOnly, 32, "Hide", "Are you sure you want to hide this content?"},
    };
    for (const RemovalCase& row : cases) {
        SCOPED_TRACE(row.title);
        ContentItem* item = addItem(row.title, ContentItem::VideoArchive, row.storage, row.projectId);
        const std::string file = item->uri.load().getPath();
        {
            ScriptedAnswers no(wxID_NO);
            frame->removeItem(item);
            ASSERT_EQ(1u, no.asked.size());
            EXPECT_EQ(std::string(row.title) + "\n\n" + row.question, utf8(no.asked[0].message));
            EXPECT_EQ("Warning", utf8(no.asked[0].caption));
            EXPECT_EQ(row.button, utf8(no.asked[0].yes));
            EXPECT_TRUE(no.asked[0].style & wxNO_DEFAULT);
        }
        EXPECT_EQ(row.storage, item->StorageStatus);
        EXPECT_EQ(ContentItem::Shown, item->Visibility);
        EXPECT_FALSE(item->invalid);
        if (!file.empty()) {
            EXPECT_TRUE(Poco::File(file).exists());
        }

        ScriptedAnswers yes(wxID_YES);
        frame->removeItem(item);
        ASSERT_EQ(1u, yes.asked.size());
        if (!file.empty()) {
            EXPECT_FALSE(Poco::File(file).exists());
        }
        if (row.projectId == 0) {
            EXPECT_TRUE(item->invalid) << "it leaves the library";
        } else {
            EXPECT_EQ(ContentItem::CloudOnly, item->StorageStatus) << "it stays listed from the cloud";
            EXPECT_EQ(row.storage == ContentItem::CloudOnly ? ContentItem::Hidden : ContentItem::Shown,
                      item->Visibility);
        }
    }

    // A hidden item comes back at once, without a question; no item, nothing.
    ContentItem* hidden = addItem("Hidden", ContentItem::VideoArchive, ContentItem::CloudOnly, 33, ContentItem::Hidden);
    ScriptedAnswers none(wxID_YES);
    frame->removeItem(hidden);
    frame->removeItem(nullptr);
    EXPECT_TRUE(none.asked.empty());
    EXPECT_EQ(ContentItem::Shown, hidden->Visibility);
}

// ---------------------------------------------------------------- download panel

// The first of the labels that a window below parent shows.
wxWindow* findByLabels(wxWindow* parent, std::initializer_list<const char*> labels)
{
    for (const char* label : labels) {
        if (wxWindow* found = wxWindow::FindWindowByLabel(wxString::FromUTF8(label), parent))
            return found;
    }
    return nullptr;
}

TEST_F(BrowserPanels, TheDownloadPanelLinksToggleAndCancelTheQueueOnlyWhenAsked)
{
    manager().setQueueStatus(Zida::ContentManager::QueueDownloading);
    frame->UpdateDownloadStatus(nullptr);
    // The queue thread may end the empty "downloading" queue at any moment,
    // also between the panel's two texts: each is found in either state.
    wxWindow* panelLabel = findByLabels(frame, {"Downloading", "Download finished"});
    ASSERT_NE(nullptr, panelLabel);
    auto* suspend = dynamic_cast<wxHyperlinkCtrl*>(findByLabels(panelLabel->GetParent(), {"Pause", "Resume"}));
    ASSERT_NE(nullptr, suspend);
    wxWindow* panel = panelLabel->GetParent();
    EXPECT_FALSE(panel->IsShown()) << "no download asks for it";

    auto click = [&](wxHyperlinkCtrl* link) {
        wxHyperlinkEvent event(link, link->GetId(), link->GetURL());
        link->GetEventHandler()->ProcessEvent(event);
    };
    click(suspend);
    EXPECT_EQ(Zida::ContentManager::QueuePausedByUser, manager().queueStatus());
    frame->UpdateDownloadStatus(nullptr);
    EXPECT_EQ("Resume", utf8(suspend->GetLabel()));
    EXPECT_EQ("Download paused", utf8(static_cast<wxStaticText*>(panelLabel)->GetLabel()));
    click(suspend);
    EXPECT_EQ(Zida::ContentManager::QueueIdle, manager().queueStatus());

    // The queue thread may finish the queue at any time (nothing is queued),
    // so only a cancel request tells what the link did.
    manager().setQueueStatus(Zida::ContentManager::QueueDownloading);
    auto* cancel = dynamic_cast<wxHyperlinkCtrl*>(wxWindow::FindWindowByLabel("Cancel", panel));
    ASSERT_NE(nullptr, cancel);
    {
        ScriptedAnswers no(wxID_NO);
        click(cancel);
        ASSERT_EQ(1u, no.asked.size());
        EXPECT_EQ("Are you sure you want to cancel all downloads?", utf8(no.asked[0].message));
    }
    EXPECT_NE(Zida::ContentManager::QueueCancelRequested, manager().queueStatus());
    ScriptedAnswers yes(wxID_YES);
    click(cancel);
    ASSERT_EQ(1u, yes.asked.size());
    // The cancel is asked for, and the queue thread takes it up.
    EXPECT_TRUE(run.runUntil([&] { return manager().queueStatus() == Zida::ContentManager::QueueIdle; }));
}

TEST_F(BrowserPanels, ADownloadErrorIsRetriedOnItsOwnItemOnly)
{
    ContentItem* queued = addItem("Queued film", ContentItem::VideoArchive, ContentItem::CloudOnly, 51);
    queued->QueuePriority = ContentItem::Queued;
    manager().setQueueStatus(Zida::ContentManager::QueueError);
    {
        ScriptedAnswers retry(wxID_OK);
        frame->ShowDownloadError(queued, "connection reset");
        // The retried download fails again where nothing answers, and the
        // window asks again on the library's own error: no more retries.
        retry.answer = wxID_CANCEL;
        ASSERT_GE(retry.asked.size(), 1u);
        EXPECT_TRUE(retry.asked[0].message.Contains("Problem while downloading Queued film:\nconnection reset"));
        // The queue may fail again before any look at its status: the new
        // prompt is what shows that Retry ran it.
        EXPECT_TRUE(run.runUntil([&] { return retry.asked.size() >= 2; }, 20)) << "Retry ran the queue again";
    }

    // An item that is not queued gets a download action of its own, even
    // while the list selects another item; an error without item asks
    // nothing.
    ContentItem* single = addItem("Single film", ContentItem::VideoArchive, ContentItem::CloudOnly, 52);
    frame->setSelectedItem(queued);
    manager().setQueueStatus(Zida::ContentManager::QueueError);
    ScriptedAnswers answers(wxID_OK);
    frame->ShowDownloadError(single, "timeout");
    answers.answer = wxID_CANCEL;
    ASSERT_GE(answers.asked.size(), 1u);
    EXPECT_TRUE(answers.asked[0].message.Contains("Single film"));
    EXPECT_EQ(single, frame->actionItem());
    frame->stopPlayback();
    EXPECT_EQ(nullptr, frame->actionItem());
    const size_t askedBefore = answers.asked.size();
    frame->ShowDownloadError(nullptr, "lost");
    EXPECT_EQ(askedBefore, answers.asked.size());
    EXPECT_TRUE(run.log->contains(wxLOG_Error, "lost"));
}

TEST_F(BrowserPanels, AFailedDownloadActionShowsOneErrorOnly)
{
    // Nothing answers the service's download address here: the download
    // fails, and both the queue and the action's preparation learn of it.
    ContentItem* film = addItem("Failing film", ContentItem::VideoArchive, ContentItem::CloudOnly, 53);
    ScriptedAnswers answers(wxID_CANCEL);
    frame->startItemAction(Zida::ContentItemData::AccessDownload, film);
    ASSERT_TRUE(run.runUntil([&] { return !answers.asked.empty() && frame->actionItem() == nullptr; }, 20));
    ASSERT_EQ(1u, answers.asked.size());
    EXPECT_TRUE(answers.asked[0].message.Contains("Problem while downloading Failing film")) << utf8(answers.asked[0].message);
    for (const auto& [level, message] : run.log->messages)
        EXPECT_NE(wxLOG_Error, level) << utf8(message);
}

TEST_F(BrowserPanels, ASearchWithoutResultsSaysSoReadably)
{
    addItem("Some film", ContentItem::VideoArchive, ContentItem::CloudOnly, 61);
    wxSearchCtrl* search = nullptr;
    for (wxWindow* window : descendants(frame)) {
        if (auto* found = dynamic_cast<wxSearchCtrl*>(window))
            search = found;
    }
    ASSERT_NE(nullptr, search);
    frame->Raise();
    ASSERT_TRUE(run.runUntil([&] { return search->IsShownOnScreen(); }));
    search->SetFocus();
    search->ChangeValue("no such title at all");
    wxCommandEvent typed(wxEVT_TEXT, search->GetId());
    typed.SetEventObject(search);
    search->GetEventHandler()->ProcessEvent(typed);

    wxStaticText* title = nullptr;
    ASSERT_TRUE(run.runUntil([&] {
        for (wxWindow* window : descendants(search)) {
            auto* text = dynamic_cast<wxStaticText*>(window);
            if (text != nullptr && text->GetLabel() == "No content found" && text->IsShownOnScreen())
                title = text;
        }
        return title != nullptr;
    }));
    // Once the balloon has painted, its title reads well.
    double contrast = 0;
    EXPECT_TRUE(run.runUntil([&] { return (contrast = VornTest::textContrast(title->GetScreenRect())) >= 4.5; }))
        << "contrast " << contrast;
}

// ---------------------------------------------------------------- discs and folders

std::string metaFile(const std::string& url, const std::string& extra = std::string())
{
    return "<?xml version=\"1.0\"?><MetaVornDVD><VornUrl>" + url + "</VornUrl>" + extra + "</MetaVornDVD>";
}

TEST_F(BrowserPanels, ADiscsDamagedAndHostileMetaFilesAreSkippedAndTheRestIsRead)
{
    const std::string disc = run.dir.file("DISC");
    writeFile(run.dir.file("secret.mp4"), "outside the disc");
    writeFile(disc + "/film.mp4", "a film");
    // Read in listing order; whatever that is, every bad one is skipped.
    writeFile(disc + "/1-climbs.vrxi", metaFile("../secret.mp4"));
    writeFile(disc + "/2-absolute.vrxi", metaFile(run.dir.file("secret.mp4")));
    writeFile(disc + "/3-bad.vrxi", "<MetaVornDVD><VornUrl>film.mp4</MetaVornDVD>");
    writeFile(disc + "/4-nourl.vrxi", "<MetaVornDVD><Action>play</Action></MetaVornDVD>");
    writeFile(disc + "/5-newer.vrxi", metaFile("film.mp4", "<VersionNeeded>8</VersionNeeded>"));
    writeFile(disc + "/6-good.vrxi", metaFile("./video/../film.mp4", "<HideApplication>true</HideApplication>"));

    ScriptedAnswers answers(wxID_OK);
    frame->setContentDiscPath(wxString::FromUTF8(disc));
    EXPECT_TRUE(answers.asked.empty()) << utf8(answers.asked.empty() ? wxString() : answers.asked[0].message);
    EXPECT_FALSE(frame->IsDiscOpened()) << "the disc's handling has ended";
    EXPECT_FALSE(frame->IsApplicationHidden()) << "only \"1\" hides the application";
    EXPECT_TRUE(run.log->contains(wxLOG_Warning, "3-bad.vrxi"));
    EXPECT_TRUE(run.log->contains(wxLOG_Warning, "4-nourl.vrxi"));

    // The good meta file's film is in the library and shown; nothing of
    // what lies outside the disc is.
    const ContentItem* film = manager().findItem(disc + "/film.mp4");
    ASSERT_NE(nullptr, film);
    EXPECT_EQ(nullptr, manager().findItem(run.dir.file("secret.mp4")));
    EXPECT_EQ(film->Title.load(), utf8(static_cast<wxStaticText*>(
                               wxWindow::FindWindowByLabel(wxString::FromUTF8(film->Title), frame))->GetLabel()));
    EXPECT_FALSE(actionLinks(frame).empty());
    EXPECT_EQ(disc, manager().discPath());

    // The library's requests reach the user again after the disc.
    manager().requestUserAction(Zida::UserAction::SignInRequired, std::string(), std::string());
    EXPECT_TRUE(run.runUntil([&] { return frame->GetInfoBarText() == "Sign in to access your cloud content"; }));
}

TEST_F(BrowserPanels, AMetaFileThatAsksForAnActionHidesTheApplicationWhenItSaysSo)
{
    const std::string disc = run.dir.file("DISC");
    writeFile(disc + "/film.mp4", "a film");
    writeFile(disc + "/other.mp4", "another film");
    writeFile(disc + "/a.vrxi", metaFile("film.mp4", "<Action>PLAY</Action><HideApplication>1</HideApplication>"));
    writeFile(disc + "/b.vrxi", metaFile("other.mp4", "<Action>export</Action>"));
    frame->setContentDiscPath(wxString::FromUTF8(disc));
    EXPECT_TRUE(frame->IsApplicationHidden());
    EXPECT_NE(nullptr, manager().findItem(disc + "/film.mp4"));
    EXPECT_NE(nullptr, manager().findItem(disc + "/other.mp4"));
    // One action per disc: the first in listing order.
    int started = 0;
    for (const auto& message : run.log->messages)
        started += message.first == wxLOG_Debug && message.second.StartsWith("Starting \"");
    EXPECT_EQ(1, started);
}

TEST_F(BrowserPanels, AFolderWithoutMetaFilesSaysSoAndClosesTheWindow)
{
    const std::string folder = run.dir.file("EMPTY");
    writeFile(folder + "/film.mp4", "a film");
    ScriptedAnswers ok(wxID_OK);
    frame->setContentDiscPath(wxString::FromUTF8(folder));
    ASSERT_EQ(1u, ok.asked.size());
    EXPECT_EQ("No media files found at disc path: " + folder, utf8(ok.asked[0].message));
    EXPECT_EQ("Error", utf8(ok.asked[0].caption));
    EXPECT_TRUE(run.runUntil([] { return wxTopLevelWindows.empty(); }, 20));
}

// ---------------------------------------------------------------- dropped files

TEST_F(BrowserPanels, OnlySupportedRegularFilesOfADropAreTaken)
{
    const std::string film = run.dir.file("drop/film.mp4");
    writeFile(film, "a film");
    writeFile(run.dir.file("drop/notes.txt"), "text");
    Poco::File(run.dir.file("drop/folder.mp4")).createDirectories();
    std::filesystem::create_symlink(film, run.dir.file("drop/link.mp4"));
    ASSERT_EQ(0, ::mkfifo(run.dir.file("drop/pipe.mp4").c_str(), 0600));

    wxArrayString refused;
    for (const char* name : {"notes.txt", "folder.mp4", "link.mp4", "pipe.mp4", "gone.mp4"})
        refused.Add(wxString::FromUTF8(run.dir.file(std::string("drop/") + name)));
    EXPECT_FALSE(frame->AddDroppedFiles(refused));
    // Each file not taken is named to the person who dropped it.
    for (const wxString& file : refused)
        EXPECT_TRUE(run.log->contains(wxLOG_Error, file + " cannot be imported: ")) << file;
    EXPECT_FALSE(frame->AddDroppedFiles(wxArrayString()));

    wxArrayString mixed = refused;
    mixed.Add(wxString::FromUTF8(film));
    ScriptedAnswers ok(wxID_OK);
    EXPECT_TRUE(frame->AddDroppedFiles(mixed));
    // The import runs once the drop is over and copies only the file it
    // took into the content folder.
    const Poco::Path library(manager().contentPath());
    ASSERT_TRUE(run.runUntil([&] { return !ok.asked.empty(); }, 20));
    EXPECT_EQ("Content imported to library", ok.asked.back().message);
    EXPECT_TRUE(Poco::File(Poco::Path(library, "film.mp4")).exists());
    for (const char* name : {"notes.txt", "link.mp4", "pipe.mp4"})
        EXPECT_FALSE(Poco::File(Poco::Path(library, name)).exists()) << name;
}

// ---------------------------------------------------------------- before the library is ready

TEST(BrowserOutsideContent, RequestsBeforeTheLibraryIsReadyWaitAndEachFileActionRuns)
{
    // The export's question of where to save is declined.
    ScriptedAnswers declined(wxID_CANCEL);
    AppRun run;
    run.setUnreachableService();
    const std::string disc = run.dir.file("DISC");
    writeFile(disc + "/film.mp4", "a film");
    writeFile(disc + "/film.vrxi", metaFile("film.mp4"));
    writeFile(run.dir.file("first.mp4"), "first");
    writeFile(run.dir.file("second.mp4"), "second");
    ASSERT_TRUE(run.start());
    Zida::ContentManager& manager = run.app().m_contentManager;
    VornMoviesContentList* frame = run.frame();
    ASSERT_FALSE(frame->IsEnabled()) << "the library is not ready yet";

    frame->localFileAction("export", wxString::FromUTF8(run.dir.file("first.mp4")));
    frame->localFileAction("Download", wxString::FromUTF8(run.dir.file("second.mp4")));
    frame->setContentDiscPath(wxString::FromUTF8(disc));
    frame->localFileAction("play", "vorncontent:open?id=1");
    EXPECT_EQ(nullptr, manager.findItem(disc + "/film.mp4"));

    ASSERT_TRUE(run.runUntil([&] {
        return frame->IsEnabled() && run.log->contains(wxLOG_Debug, "Starting \"");
    }));
    EXPECT_NE(nullptr, manager.findItem(disc + "/film.mp4")) << "the disc waited for the library";
    EXPECT_NE(nullptr, manager.findItem(run.dir.file("second.mp4")));
    EXPECT_NE(nullptr, manager.findItem(run.dir.file("first.mp4"))) << "a later file action does not replace it";
    EXPECT_TRUE(run.log->contains(wxLOG_Debug, "Starting \"export\" on first"));
    EXPECT_TRUE(run.log->contains(wxLOG_Debug, "Starting \"download\" on second"))
        << "the stored download runs as a download";
    EXPECT_FALSE(run.log->contains(wxLOG_Error, "vorncontent"));
    EXPECT_TRUE(run.quit());
}

TEST(BrowserOutsideContent, ADiscOpenedAtStartKeepsTheItemOfItsActionInViewOverTheLastItem)
{
    AppRun run;
    run.setUnreachableService();
    const std::string disc = run.dir.file("DISC");
    writeFile(disc + "/film.mp4", "a film");
    writeFile(disc + "/extra.mp4", "an extra");
    writeFile(disc + "/extra.mp4.vmd", "<metadata><ContentID>disc-extra</ContentID></metadata>");
    writeFile(disc + "/a.vrxi", metaFile("film.mp4", "<Action>play</Action>"));
    writeFile(disc + "/b.vrxi", metaFile("extra.mp4"));
    // The last run ended with the extra selected.
    writeFile(run.configFile(), "LastItem=disc-extra\n");
    ScriptedAnswers ok(wxID_OK);
    ASSERT_TRUE(run.start());
    Zida::ContentManager& manager = run.app().m_contentManager;
    VornMoviesContentList* frame = run.frame();
    ASSERT_FALSE(frame->IsEnabled()) << "the library is not ready yet";
    frame->setContentDiscPath(wxString::FromUTF8(disc));

    // Looked at the moment the disc's action starts, before its preparation
    // may change what the window shows.
    ASSERT_TRUE(run.runUntil([&] { return frame->actionItem() != nullptr; }));
    const ContentItem* film = manager.findItem(disc + "/film.mp4");
    const ContentItem* extra = manager.findItemByID("disc-extra");
    ASSERT_NE(nullptr, film);
    ASSERT_NE(nullptr, extra) << "the extra is the last run's item";
    EXPECT_EQ(film, frame->actionItem());
    const ContentItemsListBox* list = findChild<ContentItemsListBox>(frame);
    ASSERT_NE(nullptr, list);
    const ContentItem* selected = list->getSelectedItem();
    EXPECT_EQ(film, selected) << "selected: " << (selected ? selected->Title.load() : std::string("none"));
    EXPECT_NE(nullptr, wxWindow::FindWindowByLabel(wxString::FromUTF8(film->Title.load()), frame));
    EXPECT_EQ(nullptr, wxWindow::FindWindowByLabel(wxString::FromUTF8(extra->Title.load()), frame));

    frame->stopPlayback();
    EXPECT_TRUE(run.quit());
}

TEST(BrowserOutsideContent, AnUpdateAfterADiscWasOpenedRelaunchesTheApplicationWithTheDisc)
{
    AppRun run;
    run.setUnreachableService();
    // Update information where nothing answers: the update fails at its check.
    std::ofstream(run.resourcesDir() + "/SoftwareUpdate.xml")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SoftwareUpdateInfo>\n  <InfoURL>"
           "http://127.0.0.1:1/update/info.xml</InfoURL>\n</SoftwareUpdateInfo>\n";
    const std::string disc = run.dir.file("Vorn Disc");
    writeFile(disc + "/film.mp4", "a film");
    writeFile(disc + "/film.vrxi", metaFile("film.mp4"));
    ASSERT_TRUE(run.start());
    VornMoviesContentList* frame = run.frame();
    ASSERT_TRUE(run.runUntil([&] { return frame->IsEnabled() && VornTest::settled(run.app().m_contentManager); }));
    const SUUpdateChecker* checker = frame->GetUpdateChecker();
    ASSERT_NE(nullptr, checker);

    // Before any disc the relaunch takes no disc along.
    ScriptedAnswers cancel(wxID_CANCEL);
    frame->DoSoftwareUpdate(false);
    EXPECT_TRUE(checker->m_relaunchArgs.IsEmpty());

    frame->setContentDiscPath(wxString::FromUTF8(disc));
    frame->DoSoftwareUpdate(false);
    ASSERT_EQ(1u, checker->m_relaunchArgs.size());
    EXPECT_EQ("-contentdisc:" + disc, utf8(checker->m_relaunchArgs[0]));
    EXPECT_FALSE(cancel.asked.empty()) << "the update's own dialogs ran";
    EXPECT_TRUE(run.quit());
}

// ---------------------------------------------------------------- recommendations

const char* const RecommendedTitles[] = {
    "First film", "Exactly twenty-two ch.", "Twenty-three characters", "A title with a blank  at 22", "Fifth",
};

TEST(BrowserRecommendations, TheRowShowsTheFirstCategoryAndAClickOpensTheItemsPage)
{
    AppRun run;
    VornTest::ServiceStandIn standIn;
    // The first item's picture is a blue square, the second's is no picture,
    // the others' are not there.
    VornTest::TempDir pictures;
    pictures.write("302.png", "not a picture");
    standIn.editAccount([&](VornTest::ServiceAccount& account) {
        account = VornTest::ServiceAccount::sample(2, standIn.rootURL());
        account.shops = new Poco::JSON::Array;
        account.shops->add(VornTest::ServiceAccount::shopRecord(1, "Film Shop", false));
        Poco::JSON::Array::Ptr items = new Poco::JSON::Array;
        int project = 301;
        for (const char* title : RecommendedTitles) {
            Poco::JSON::Object::Ptr item = VornTest::ServiceAccount::shopItem(title, project, {{"Web", "9,99 EUR"}});
            item->set("imageURL", Poco::format("%spictures/%d.png", standIn.rootURL(), project));
            items->add(item);
            ++project;
        }
        account.pictures["301.png"] = pictures.file("301.png");
        account.pictures["302.png"] = pictures.file("302.png");
        account.shopItems = new Poco::JSON::Array;
        account.shopItems->add(VornTest::ServiceAccount::shopItemCategory(1, "New", items));
    });
    run.signInBeforehand(standIn);
    run.setService(standIn.baseURL(), standIn.tokenURL());
    // The pictures the application ships, the shop's among them.
    ASSERT_EQ(0, std::system(("cp " VORN_RESOURCES_DIR "/*.png '" + run.resourcesDir() + "'").c_str()));
    ASSERT_TRUE(run.start());
    {
        // Written once the application has its picture formats.
        wxImage blue(40, 40);
        blue.SetRGB(wxRect(0, 0, 40, 40), 20, 40, 220);
        ASSERT_TRUE(blue.SaveFile(wxString::FromUTF8(pictures.file("301.png")), wxBITMAP_TYPE_PNG));
    }
    Zida::ContentManager& manager = run.app().m_contentManager;
    VornMoviesContentList* frame = run.frame();
    auto settled = [&] {
        return frame->IsEnabled() && manager.status() == Zida::ContentManager::Ready &&
               manager.cloudStatus() == Zida::ContentManager::CloudAvailable;
    };
    ASSERT_TRUE(run.runUntil(settled));

    // Nothing recommended yet: the panel stays hidden.
    wxWindow* header = wxWindow::FindWindowByLabel("Recommendations", frame);
    ASSERT_NE(nullptr, header);
    wxWindow* panel = header->GetParent();
    if (manager.getRecommendedItems() == nullptr) {
        frame->UpdateRecommendationsPanel();
        EXPECT_FALSE(panel->IsShown());
    }
    // The shops come with the first update, the recommendations with the next.
    ASSERT_TRUE(run.runUntil([&] {
        if (manager.getRecommendedItems() != nullptr)
            return true;
        if (settled())
            manager.update(false);
        return false;
    }));

    VornTest::FakeBrowser browser;
    for (int build = 0; build < 2; ++build) {
        SCOPED_TRACE(build == 0 ? "first build" : "second build");
        frame->UpdateRecommendationsPanel();
        EXPECT_TRUE(panel->IsShown());
        std::map<int, std::string> titles;
        int pictureControls = 0;
        int greyLines = 0;
        for (wxWindow* window : descendants(panel)) {
            if (auto* title = dynamic_cast<wxGenericStaticText*>(window))
                titles[title->GetId()] = utf8(title->GetLabel());
            else if (dynamic_cast<wxGenericStaticBitmap*>(window) != nullptr)
                pictureControls += window->GetId() >= 1000 && window->GetId() <= 1004;
            else if (auto* line = dynamic_cast<wxStaticText*>(window))
                greyLines += line->GetForegroundColour() == wxColour(192, 192, 192);
        }
        const std::map<int, std::string> expected = {{1000, "First film"},
                                                     {1001, "Exactly twenty-two ch."},
                                                     {1002, "Twenty-three character..."},
                                                     {1003, "A title with a blank..."},
                                                     {1004, "Fifth"}};
        EXPECT_EQ(expected, titles);
        EXPECT_EQ(5, pictureControls);
        EXPECT_EQ(5, greyLines);

        // The web cache delivers the first picture into its control; the
        // broken one and the missing ones keep the placeholder.
        auto pictureOf = [&](int id) {
            for (wxWindow* window : descendants(panel)) {
                auto* picture = dynamic_cast<wxGenericStaticBitmap*>(window);
                if (picture != nullptr && picture->GetId() == id && picture->GetBitmap().IsOk())
                    return picture->GetBitmap().ConvertToImage();
            }
            return wxImage();
        };
        auto blue = [](const wxImage& image) {
            return image.IsOk() && image.GetBlue(image.GetWidth() / 2, image.GetHeight() / 2) > 180 &&
                   image.GetRed(image.GetWidth() / 2, image.GetHeight() / 2) < 60;
        };
        EXPECT_TRUE(run.runUntil([&] { return blue(pictureOf(1000)); }, 20)) << "the first picture arrives";
        const wxImage placeholder = pictureOf(1004);
        for (int id : {1001, 1002, 1003}) {
            const wxImage kept = pictureOf(id);
            ASSERT_EQ(placeholder.IsOk(), kept.IsOk()) << id;
            if (kept.IsOk()) {
                EXPECT_EQ(placeholder.GetSize(), kept.GetSize()) << id;
                EXPECT_FALSE(blue(kept)) << id;
            }
        }
    }

    // The row takes the height of its content: the header about one line of
    // text, the whole row well below a third of the list's column.
    wxWindow* column = panel->GetParent();
    column->Layout();
    const int lineHeight = header->GetSize().y;
    wxWindow* headerPicture = nullptr;
    for (wxWindow* window : descendants(panel)) {
        if (dynamic_cast<wxStaticBitmap*>(window) != nullptr)
            headerPicture = window;
    }
    ASSERT_NE(nullptr, headerPicture);
    EXPECT_LE(headerPicture->GetSize().y, 2 * lineHeight);
    // Each item's picture, title and price follow each other without a gap.
    for (wxWindow* window : descendants(panel)) {
        auto* picture = dynamic_cast<wxGenericStaticBitmap*>(window);
        if (picture == nullptr)
            continue;
        EXPECT_LE(picture->GetSize().y, picture->GetBitmap().GetScaledSize().y + 2) << "picture " << picture->GetId();
    }
    EXPECT_LT(3 * panel->GetSize().y, column->GetSize().y)
        << "row " << panel->GetSize().y << " of " << column->GetSize().y;

    // At the window's smallest size the list keeps room for a few rows.
    ContentItemsListBox* list = nullptr;
    for (wxWindow* window : descendants(frame)) {
        if (auto* found = dynamic_cast<ContentItemsListBox*>(window))
            list = found;
    }
    ASSERT_NE(nullptr, list);
    const wxSize before = frame->GetSize();
    frame->SetSize(frame->GetMinSize());
    ASSERT_TRUE(run.runUntil([&] { return frame->GetSize() == frame->GetMinSize(); }))
        << frame->GetSize().x << "x" << frame->GetSize().y;
    frame->Layout();
    column->Layout();
    EXPECT_GE(list->GetSize().y, 3 * list->GetRowHeight()) << "list " << list->GetSize().y << " high";
    frame->SetSize(before);
    ASSERT_TRUE(run.runUntil([&] { return frame->GetSize() == before; }));

    // The third title, clicked with the pointer, opens the third item's page.
    frame->Raise();
    wxWindow* third = nullptr;
    for (wxWindow* window : descendants(panel)) {
        if (dynamic_cast<wxGenericStaticText*>(window) != nullptr && window->GetId() == 1002)
            third = window;
    }
    ASSERT_NE(nullptr, third);
    ASSERT_TRUE(run.runUntil([&] { return pointedAtItsCentre(frame, third); }));
    wxUIActionSimulator pointer;
    pointer.MouseMove(centreOf(third));
    run.runUntil([] { return false; }, 0);
    pointer.MouseClick();
    EXPECT_TRUE(run.runUntil([&] { return !browser.calls().empty(); }));
    EXPECT_EQ((std::vector<std::vector<std::string>>{{"http://shop.example/titles/303"}}), browser.calls());

    // What the user sees: a white row and grey purchase lines below the titles.
    const wxImage screen = run.screenshot();
    const wxRect row = third->GetParent()->GetScreenRect();
    const wxPoint corner(row.GetRight() - 2, row.GetBottom() - 2);
    EXPECT_EQ(wxColour(255, 255, 255),
              wxColour(screen.GetRed(corner.x, corner.y), screen.GetGreen(corner.x, corner.y),
                       screen.GetBlue(corner.x, corner.y)));
    int greyPixels = 0;
    for (wxWindow* window : descendants(third->GetParent())) {
        auto* line = dynamic_cast<wxStaticText*>(window);
        if (line == nullptr || dynamic_cast<wxGenericStaticText*>(window) != nullptr)
            continue;
        const wxRect text = line->GetScreenRect();
        for (int y = text.GetTop(); y <= text.GetBottom(); ++y) {
            for (int x = text.GetLeft(); x <= text.GetRight(); ++x) {
                const int r = screen.GetRed(x, y), g = screen.GetGreen(x, y), b = screen.GetBlue(x, y);
                greyPixels += r == g && g == b && r >= 185 && r <= 200;
            }
        }
    }
    EXPECT_GT(greyPixels, 0) << "the purchase lines are drawn light grey";

    // Closed, the panel stays hidden until the next rebuild.
    wxBitmapButton* close = nullptr;
    for (wxWindow* window : descendants(panel)) {
        if (auto* button = dynamic_cast<wxBitmapButton*>(window))
            close = button;
    }
    ASSERT_NE(nullptr, close);
    wxCommandEvent click(wxEVT_BUTTON, close->GetId());
    click.SetEventObject(close);
    close->GetEventHandler()->ProcessEvent(click);
    EXPECT_FALSE(panel->IsShown());
    EXPECT_TRUE(run.quit());
}

} // namespace
