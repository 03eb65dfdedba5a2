// The web viewer frame on real pages: WebKitGTK loads a package's pages and
// the viewer packages from a playback server on a free port.

#include "Frames/ContentBrowserFrame.h"
#include "Components/ResourceUtil.h"
#include "ViewerFixture.h"

#include "support/toolkit/XInput.h"

#include "files/ContentItemData.h"
#include "item/Annotations.h"
#include "item/Bookmark.h"

#include <wx/app.h>
#include <wx/infobar.h>
#include <wx/simplebook.h>
#include <wx/toolbar.h>
#include <wx/webview.h>

#include <Poco/Net/ServerSocket.h>

#include <X11/keysym.h>
#include <glib-object.h>
#include <glib.h>

namespace ViewerTest {
namespace {

// The frame with the user's browser and the printer taken out.
class TestFrame : public ContentBrowserFrame {
public:
    using ContentBrowserFrame::ContentBrowserFrame;

    // Filled in place of opening the address, so a test can count what would have left the
    // application.
    std::vector<wxString> openedInBrowser;
    std::vector<std::string> printRequests;
    // Counted by the close handler that openAt binds, which also refuses the close.
    int closeRequests = 0;

protected:
    void OpenInBrowser(const wxString& url) override { openedInBrowser.push_back(url); }
    void Print(const std::string& printInfo) override { printRequests.push_back(printInfo); }
};

// The first link's query asks for the Back button, the second uses the address that closes the
// viewer. Tests click them by their ids.
const char* const linksPage =
    "<html><body><h1>Links</h1>"
    "<a id='second' href='second.html?VPNav=1'>second</a>"
    "<a id='close' href='vpreader://close'>close</a>"
    "</body></html>";

// Opens frames on served packages and closes those still listed when a test ends. Pages load and
// scripts answer only while events are handled, so after an action the tests pump until the page
// shows the expected state. A test that closes a frame itself must also take it out of the list,
// or the destructor would use a dead pointer.
class ContentBrowserFrameTest : public ViewerFixture {
protected:
    ~ContentBrowserFrameTest() override
    {
        for (TestFrame* frame : frames)
            close(frame);
    }

    // The frame lets go of the item's data first: it is the test's, and dies
    // before the frame's deferred destruction.
    static void close(TestFrame* frame)
    {
        frame->SetContentItemData(nullptr);
        frame->Destroy();
        // Destroy only puts the frame on the list of pending deletions, so events are handled
        // until it is off that list. The pointer must not be dereferenced afterwards.
        pumpUntil([frame] { return !wxTheApp->IsScheduledForDestruction(frame); }, 5);
    }

    Zida::ContentItem* linksPackage()
    {
        return addItem("links.vornpackage",
                       buildArchive({{"CONTENT/index.html", linksPage},
                                     {"CONTENT/second.html", "<html><body>Second</body></html>"},
                                     {"CONTENT/doc.pdf", buildPDF(2)}}),
                       Zida::ContentItem::Package);
    }

    // A package whose start page is its PDF document: the document is the
    // item itself, so its viewer offers bookmarks and keeps the place.
    Zida::ContentItem* pdfItem()
    {
        Zida::ContentItem* item = addItem("document.vornpackage",
                                          buildArchive({{"CONTENT/doc.pdf", buildPDF(5)}}),
                                          Zida::ContentItem::Package);
        // Set on the item before it is served, as the start address is worked out from it.
        item->metadata["PresentationFileName"] = "doc.pdf";
        return item;
    }

    TestFrame* open(Zida::ContentItem* item, Zida::ContentItemData* data = nullptr)
    {
        return openAt(wxStrFromStd(serve(item)), data);
    }

    // The frame presenting the address; its close requests are counted and
    // refused.
    TestFrame* openAt(const wxString& url, Zida::ContentItemData* data = nullptr)
    {
        auto* frame = new TestFrame(nullptr, &server);
        // The veto keeps the frame alive after a close request, so a test can still read its
        // counters and page; close() ends it through Destroy, which sends no close event.
        frame->Bind(wxEVT_CLOSE_WINDOW, [frame](wxCloseEvent& event) {
            ++frame->closeRequests;
            event.Veto();
        });
        frames.push_back(frame);
        // The data comes before the start, because the toolbar and window size it decides are
        // checked as soon as this method returns.
        if (data)
            frame->SetContentItemData(data);
        frame->SetStartURL(url);
        frame->Show();
        frame->StartPresentation();
        return frame;
    }

    static bool showsPage(TestFrame* frame)
    {
        // Page 0 of the book is the start panel and page 1 the web view. The view must also be
        // idle, since it can be in front while still loading.
        return frame->m_pageBook->GetSelection() == 1 && !frame->webView()->IsBusy();
    }

    static std::string path(TestFrame* frame)
    {
        return evaluate(frame->webView(), "location.pathname");
    }

    static bool pageSays(TestFrame* frame, const std::string& expression, const std::string& value)
    {
        // Script results are compared as text, so numbers and truth values are written "5" and
        // "true". Polling also covers the time in which the page is being replaced.
        return pumpUntil([&] { return evaluate(frame->webView(), expression) == value; });
    }

    // Plain pointers: the frames are deleted by wxWidgets after Destroy, not by this list.
    std::vector<TestFrame*> frames;
};

TEST_F(ContentBrowserFrameTest, ShowsTheStartPanelUntilThePackagesPageHasLoaded)
{
    TestFrame* frame = open(linksPackage());
    // Holds right after opening, because no events have been handled since and so the load cannot
    // have been reported.
    EXPECT_EQ(0, frame->m_pageBook->GetSelection());
    ASSERT_TRUE(pumpUntil([&] { return showsPage(frame); }));
    EXPECT_TRUE(pageSays(frame, "document.querySelector('h1').textContent", "Links"));
    EXPECT_FALSE(frame->m_toolBar->IsShown());
}

TEST_F(ContentBrowserFrameTest, APageThatAsksForNavigationGetsTheBackButton)
{
    TestFrame* frame = open(linksPackage());
    ASSERT_TRUE(pumpUntil([&] { return showsPage(frame); }));
    evaluate(frame->webView(), "document.getElementById('second').click()");
    // Clicking the link carries VPNav=1 into the new address, and that is what brings the toolbar.
    ASSERT_TRUE(pumpUntil([&] { return frame->m_toolBar->IsShown() && frame->m_toolBar->GetToolEnabled(5122); }));
    // The toolbar follows the navigation's start; the page's text comes with its load.
    EXPECT_TRUE(pageSays(frame, "document.body.textContent", "Second"));

    // The same command a click on the tool sends, given directly to the frame.
    wxCommandEvent back(wxEVT_MENU, ContentBrowserFrame::ID_BACK);
    frame->GetEventHandler()->ProcessEvent(back);
    ASSERT_TRUE(pumpUntil([&] { return pageSays(frame, "document.querySelector('h1') !== null", "true"); }));
    // The start page's address asks for no navigation, so the toolbar goes away again.
    EXPECT_FALSE(frame->m_toolBar->IsShown());
}

TEST_F(ContentBrowserFrameTest, AClosingLinkClosesTheFrame)
{
    TestFrame* frame = open(linksPackage());
    ASSERT_TRUE(pumpUntil([&] { return showsPage(frame); }));
    evaluate(frame->webView(), "document.getElementById('close').click()");
    EXPECT_TRUE(pumpUntil([&] { return frame->closeRequests == 1; }));
}

// One link and what must come of it. A link that is not allowed is one the web view does not
// follow itself; closing, the user's browser, or a viewer page opened by the frame can take its
// place.
struct NavigationCase {
    const char* name;
    std::string url;          // "$" stands for the item's folder on the server
    bool allowed;
    bool closes;
    bool opensBrowser;
};

class NavigationRuleTest : public ContentBrowserFrameTest, public ::testing::WithParamInterface<NavigationCase> {};

TEST_P(NavigationRuleTest, DecidesWhereALinkGoes)
{
    const NavigationCase& c = GetParam();
    TestFrame* frame = open(linksPackage());
    ASSERT_TRUE(pumpUntil([&] { return showsPage(frame); }));
    std::string url = c.url;
    const std::string folder = served.front()->_baseURL.substr(served.front()->_baseURL.find('/', 7));
    if (url.find('$') != std::string::npos)
        url.replace(url.find('$'), 1, serverAddress() + folder);

    // A made-up event asks the frame for its decision without loading anything; the answer is read
    // from whether the event was vetoed.
    wxWebViewEvent navigating(wxEVT_WEBVIEW_NAVIGATING, frame->webView()->GetId(), wxStrFromStd(url), "");
    frame->webView()->GetEventHandler()->ProcessEvent(navigating);
    // Work the frame has queued for later runs now, before the counters are read.
    wxTheApp->ProcessPendingEvents();

    EXPECT_EQ(c.allowed, navigating.IsAllowed());
    EXPECT_EQ(c.closes ? 1 : 0, frame->closeRequests);
    EXPECT_EQ(c.opensBrowser ? 1u : 0u, frame->openedInBrowser.size());
}

// The closing link must match exactly: a scheme in capitals or the host "closed" is passed on like
// an ordinary address. The local PDF is refused without closing or opening a browser, because its
// viewer is loaded instead.
INSTANTIATE_TEST_SUITE_P(
    Links, NavigationRuleTest,
    ::testing::Values(NavigationCase{"Close", "vpreader://close", false, true, false},
                      NavigationCase{"CloseWithPath", "vpreader://close/now", false, true, false},
                      NavigationCase{"CapitalSchemeDoesNotClose", "VPREADER://close", true, false, false},
                      NavigationCase{"OtherHostDoesNotClose", "vpreader://closed", true, false, false},
                      NavigationCase{"OutsideSite", "https://example.org/page", false, false, true},
                      NavigationCase{"LocalPage", "$/second.html", true, false, false},
                      NavigationCase{"LocalDocumentGoesToItsViewer", "$/doc.pdf", false, false, false},
                      NavigationCase{"UnreadableAddress", "http://[bad/x", true, false, false}),
    [](const ::testing::TestParamInfo<NavigationCase>& info) { return info.param.name; });

TEST_F(ContentBrowserFrameTest, APdfLinkOpensTheDocumentViewerWithoutAnnotations)
{
    TestFrame* frame = open(linksPackage());
    ASSERT_TRUE(pumpUntil([&] { return showsPage(frame); }));
    evaluate(frame->webView(), "location.href = 'doc.pdf'");
    // The viewer page sets this mark itself, so waiting for it also covers the script that builds
    // the document.
    ASSERT_TRUE(pageSays(frame, "document.body.dataset.ready", "1"));
    EXPECT_EQ("/_viewer/Scripts/PDFViewer/viewer.html", path(frame));
    EXPECT_EQ("2", evaluate(frame->webView(), "document.body.dataset.pageCount"));
    // The document is only linked from the package and is not the item itself, so the viewer
    // offers no bookmark for it.
    EXPECT_EQ("true", evaluate(frame->webView(), "document.getElementById('bookmark').hidden"));

    // The viewer leads back to the page that opened it.
    evaluate(frame->webView(), "document.getElementById('back').click()");
    EXPECT_TRUE(pageSays(frame, "document.querySelector('h1').textContent", "Links"));
}

TEST_F(ContentBrowserFrameTest, ThePdfViewerDrawsPagesKeepsThePlaceAndBookmarks)
{
    Zida::ContentItem* item = pdfItem();
    TestFrame* frame = open(item);
    ASSERT_TRUE(pageSays(frame, "document.body.dataset.ready", "1"));
    EXPECT_EQ("5", evaluate(frame->webView(), "document.body.dataset.pageCount"));
    EXPECT_TRUE(pumpUntil([&] { return evaluate(frame->webView(), "Number(document.body.dataset.renderedPages) > 0") == "true"; }));

    // Two steps from page 1 lead to page 3, the number that the resume place and the bookmark must
    // both hold below.
    evaluate(frame->webView(), "document.getElementById('nextPage').click()");
    evaluate(frame->webView(), "document.getElementById('nextPage').click()");
    ASSERT_TRUE(pageSays(frame, "document.body.dataset.currentPage", "3"));
    // The page reports its place to the application by itself, some time after it has turned,
    // hence the wait.
    EXPECT_TRUE(pumpUntil([&] { return item->getResumeBookmark().position == 3; }));

    evaluate(frame->webView(), "document.getElementById('bookmark').click()");
    // A new Annotations object is made at each check, so the result does not hang on one made
    // before the click.
    ASSERT_TRUE(pumpUntil([&] { return Zida::Annotations(item).getAll().size() == 1; }));
    const Poco::Dynamic::Var bookmark = Zida::Annotations(item).getAll()[0];
    EXPECT_EQ("page-bookmark", bookmark["type"].toString());
    EXPECT_EQ(3, bookmark["page"].convert<int>());

    // Opened again, the viewer goes back to the page and shows the bookmark.
    close(frame);
    // The frame is already destroyed, so its pointer has to leave the list before the fixture's
    // destructor walks through it.
    frames.clear();
    // Ends the first serving, so that open() below serves the item afresh.
    stopServing();
    TestFrame* again = open(item);
    ASSERT_TRUE(pageSays(again, "document.body.dataset.ready", "1"));
    EXPECT_EQ("3", evaluate(again->webView(), "document.body.dataset.currentPage"));
    EXPECT_EQ("1", evaluate(again->webView(), "document.querySelectorAll('#bookmarks li').length"));
}

// The presentation starts without handing the main loop other work: a
// close of the window that the loop handled there destroyed the frame
// under its caller.
TEST_F(ContentBrowserFrameTest, StartingThePresentationRunsNoOtherWorkOfTheMainLoop)
{
    Zida::ContentItem* const item = linksPackage();
    bool otherWorkRan = false;
    // An idle callback runs only when the main loop turns. If opening the frame handled events on
    // the side, the flag would already be set when open() returns.
    g_idle_add(
        [](gpointer ran) {
            *static_cast<bool*>(ran) = true;
            // Removes the callback after one run, so it does not write to the local flag again
            // once the test has returned.
            return G_SOURCE_REMOVE;
        },
        &otherWorkRan);
    TestFrame* frame = open(item);
    EXPECT_FALSE(otherWorkRan);
    // Shows that the callback was really waiting; without this the check above would also pass if
    // it had never been registered.
    EXPECT_TRUE(pumpUntil([&] { return otherWorkRan; }));
    EXPECT_TRUE(pumpUntil([&] { return showsPage(frame); }));
}

TEST_F(ContentBrowserFrameTest, APagesPrintRequestReachesThePrinter)
{
    TestFrame* frame = open(pdfItem());
    ASSERT_TRUE(pageSays(frame, "document.body.dataset.ready", "1"));
    // Sends the message as page script does, as JSON text through the handler named vornplayer,
    // without using the viewer's button.
    evaluate(frame->webView(),
             "window.webkit.messageHandlers.vornplayer.postMessage(JSON.stringify({documentURL: 'x', "
             "restricted: true, startIndex: 3, endIndex: 5}))");
    ASSERT_TRUE(pumpUntil([&] { return frame->printRequests.size() == 1; }));
    // Looks for the text without a space after the colon, as JSON.stringify writes it.
    EXPECT_NE(std::string::npos, frame->printRequests.front().find("\"startIndex\":3"));
}

// Counts the script dialogs (alert, confirm, prompt) a page opens; each is
// taken as handled, so none blocks the page.
gboolean countScriptDialog(GObject* /*view*/, gpointer /*dialog*/, gpointer counter)
{
    ++*static_cast<int*>(counter);
    return TRUE;
}

TEST_F(ContentBrowserFrameTest, ThePrintButtonHandsTheWholeDocumentOverWithoutAPagePrompt)
{
    TestFrame* frame = open(pdfItem());
    ASSERT_TRUE(pageSays(frame, "document.body.dataset.ready", "1"));
    int scriptDialogs = 0;
    // Connected before the click. Left to the default handling, a prompt would wait for a person
    // and block the page.
    g_signal_connect(frame->webView()->GetNativeBackend(), "script-dialog", G_CALLBACK(countScriptDialog),
                     &scriptDialogs);
    evaluate(frame->webView(), "document.getElementById('print').click()");
    // Either outcome ends the wait, so a page that opens a dialog fails at once and not at the
    // time limit.
    ASSERT_TRUE(pumpUntil([&] { return frame->printRequests.size() == 1 || scriptDialogs > 0; }));
    EXPECT_EQ(0, scriptDialogs) << "a dialog headed by the viewer's address";
    // Has to stop the test when it fails, since front() on an empty list is undefined.
    ASSERT_EQ(1u, frame->printRequests.size());
    const std::string& request = frame->printRequests.front();
    EXPECT_NE(std::string::npos, request.find("\"restricted\":false")) << request;
    // The document has five pages, so an end of 5 means that none was left out.
    EXPECT_NE(std::string::npos, request.find("\"endIndex\":5")) << request;
    EXPECT_NE(std::string::npos, request.find("doc.pdf")) << request;
}

TEST_F(ContentBrowserFrameTest, TheBookViewerShowsTheBookAndKeepsTheReadingPlace)
{
    Zida::ContentItem* book = addItem("book.epub", buildEPub(), Zida::ContentItem::EBook);
    TestFrame* frame = open(book);
    ASSERT_TRUE(pageSays(frame, "document.body.dataset.ready", "1"));
    EXPECT_EQ("/_viewer/Scripts/EPUBViewer/viewer.html", path(frame));
    EXPECT_TRUE(pageSays(frame, "document.getElementById('title').textContent", "Two Chapters"));
    EXPECT_EQ("2", evaluate(frame->webView(), "document.getElementById('chapters').options.length"));

    // Setting the index from a script raises no change event, so one is sent by hand. Index 1 is
    // the second chapter, and the bookmark counts chapters from 0 as well.
    evaluate(frame->webView(), "(document.getElementById('chapters').selectedIndex = 1,"
                               " document.getElementById('chapters').dispatchEvent(new Event('change')))");
    EXPECT_TRUE(pumpUntil([&] { return book->getResumeBookmark().chapter == 1; }));
    // The place inside the chapter is kept too, and not only the chapter's number.
    EXPECT_NE(std::string::npos, book->getResumeBookmark().dataAsString().find("\"cfi\""));
}

// Keys as a person presses them, sent through the X server to the frame.
class ViewerKeysTest : public ContentBrowserFrameTest {
protected:
    void SetUp() override
    {
        // Skipping in SetUp also keeps the test body from running, so the tests do not fail on a
        // display that cannot take simulated keys.
        if (!VornTest::XInput::available())
            GTEST_SKIP() << "the display has no test extension";
    }

    // The frame with the keyboard, as a window manager gives it to a new
    // window (the display has none).
    TestFrame* openActive(Zida::ContentItem* item)
    {
        TestFrame* frame = open(item);
        frame->Raise();
        // The X server sends keys to the window that has the focus, so a key pressed earlier could
        // go elsewhere.
        EXPECT_TRUE(pumpUntil([&] { return frame->IsActive(); }));
        return frame;
    }

    // Runs until the page says where it stands and gives that place.
    std::string Place(TestFrame* frame, const std::string& expression)
    {
        std::string place;
        // An empty answer means the page has no place to tell yet. If the time runs out the result
        // stays empty, which the caller has to check.
        pumpUntil([&] { return !(place = evaluate(frame->webView(), expression)).empty(); });
        return place;
    }

    // Presses the key once and waits until the expression gives something new. Empty answers do
    // not count as a move, because a page that is being replaced can give one. The starting place
    // must be read before the press, and the limit is shorter than the default, since a lost key
    // is not sent again.
    bool PressUntilMoved(TestFrame* frame, unsigned long keysym, std::initializer_list<unsigned long> held,
                         const std::string& expression, const std::string& from)
    {
        VornTest::XInput::key(keysym, held);
        return pumpUntil([&] {
            const std::string now = evaluate(frame->webView(), expression);
            return !now.empty() && now != from;
        }, 10);
    }
};

TEST_F(ViewerKeysTest, TheArrowKeysTurnTheBooksPages)
{
    TestFrame* frame = openActive(addItem("book.epub", buildEPub(), Zida::ContentItem::EBook));
    ASSERT_TRUE(pageSays(frame, "document.body.dataset.ready", "1"));
    // The fallback turns a missing value into an empty string, which Place takes as not ready.
    const std::string location = "document.body.dataset.location || ''";
    const std::string first = Place(frame, location);
    ASSERT_FALSE(first.empty());

    ASSERT_TRUE(PressUntilMoved(frame, XK_Right, {}, location, first));
    const std::string second = evaluate(frame->webView(), location);
    EXPECT_TRUE(PressUntilMoved(frame, XK_Left, {}, location, second));
    // One page forward and one back must give exactly the first place, not merely a different one.
    EXPECT_EQ(first, evaluate(frame->webView(), location));
}

TEST_F(ViewerKeysTest, AltLeftGoesBackToThePreviousPage)
{
    TestFrame* frame = openActive(linksPackage());
    ASSERT_TRUE(pumpUntil([&] { return showsPage(frame); }));
    // A page that asks for no navigation: no Back button comes.
    evaluate(frame->webView(), "location.href = 'second.html'");
    ASSERT_TRUE(pageSays(frame, "document.body.textContent", "Second"));
    EXPECT_FALSE(frame->m_toolBar->IsShown());
    // The path argument is evaluated before the call, so it still names second.html when the key
    // goes down. The move is then the change to the start page's path.
    ASSERT_TRUE(PressUntilMoved(frame, XK_Left, {XK_Alt_L}, "location.pathname", path(frame)));
    EXPECT_TRUE(pageSays(frame, "document.querySelector('h1') !== null", "true"));
}

TEST_F(ViewerKeysTest, CtrlWClosesTheViewer)
{
    TestFrame* frame = openActive(addItem("book.epub", buildEPub(), Zida::ContentItem::EBook));
    ASSERT_TRUE(pageSays(frame, "document.body.dataset.ready", "1"));
    // The page has finished loading here; the next test presses the same keys while one is still
    // loading.
    VornTest::XInput::key(XK_w, {XK_Control_L});
    EXPECT_TRUE(pumpUntil([&] { return frame->closeRequests == 1; }));
}

TEST_F(ViewerKeysTest, CtrlWClosesTheViewerWhileItsPageLoads)
{
    // A server that takes the connection and never answers: the first page
    // keeps loading and the start panel stays in front.
    Poco::Net::ServerSocket silent(Poco::Net::SocketAddress("127.0.0.1", 0));
    // Port 0 above lets the system pick a free port, read back here. The system completes
    // connections to a listening socket by itself, so the browser connects and then waits for a
    // reply.
    TestFrame* frame = openAt(wxString::Format("http://127.0.0.1:%d/index.html", int(silent.address().port())));
    frame->Raise();
    ASSERT_TRUE(pumpUntil([&] { return frame->IsActive(); }));
    // Makes sure the key is pressed while the start panel is in front, which is the situation
    // under test.
    ASSERT_EQ(0, frame->m_pageBook->GetSelection());

    VornTest::XInput::key(XK_w, {XK_Control_L});
    EXPECT_TRUE(pumpUntil([&] { return frame->closeRequests == 1; }, 10)) << "the key did nothing";
    // Still the start panel, so the close did not come after a page had loaded in the meantime.
    EXPECT_EQ(0, frame->m_pageBook->GetSelection());
}

TEST_F(ContentBrowserFrameTest, AFilmLinkPlaysInTheMediaPage)
{
    const std::string film = buildFilm(dir.path());
    // Without a film the package would hold an empty file and the test would fail much later for
    // an unclear reason.
    ASSERT_FALSE(film.empty());
    Zida::ContentItem* item =
        addItem("films.vornpackage",
                buildArchive({{"CONTENT/index.html", "<html><body><a id='film' href='film.mp4'>film</a></body></html>"},
                              {"CONTENT/film.mp4", film}}),
                Zida::ContentItem::Package);
    TestFrame* frame = open(item);
    ASSERT_TRUE(pumpUntil([&] { return showsPage(frame); }));
    evaluate(frame->webView(), "document.getElementById('film').click()");
    ASSERT_TRUE(pageSays(frame, "document.body.dataset.ready", "1"));
    EXPECT_EQ("/_video/play_linear.html", path(frame));
    EXPECT_EQ("VIDEO", evaluate(frame->webView(), "document.querySelector('#stage > *').tagName"));
    // The length in seconds may be off by a fifth, from above 0.8 to below 1.2, since containers
    // and codecs round it.
    EXPECT_EQ("true", evaluate(frame->webView(), "Math.abs(document.querySelector('video').duration - 1) < 0.2"));
    EXPECT_EQ("160", evaluate(frame->webView(), "document.querySelector('video').videoWidth"));
}

// One value of the item's BackButtonType with the toolbar expected directly after opening and the
// Back button expected after a page that asks for it.
struct BackButtonCase {
    const char* name;
    const char* type;
    bool toolbarAtStart;
    bool offersBack;
};

class BackButtonTypeTest : public ContentBrowserFrameTest, public ::testing::WithParamInterface<BackButtonCase> {};

TEST_P(BackButtonTypeTest, FollowsTheItemsChoice)
{
    Zida::ContentItem* item = linksPackage();
    item->metadata["BackButtonType"] = GetParam().type;
    Zida::ContentItemData data(item, Zida::ContentItemData::AccessPlay);
    TestFrame* frame = open(item, &data);
    // Read before events are handled, so it shows what the item alone decides and not what a page
    // asks for.
    EXPECT_EQ(GetParam().toolbarAtStart, frame->m_toolBar->IsShown());
    ASSERT_TRUE(pumpUntil([&] { return showsPage(frame); }));
    evaluate(frame->webView(), "location.href = 'second.html?VPNav=1'");
    ASSERT_TRUE(pageSays(frame, "document.body.textContent", "Second"));
    // The result is not checked on purpose: in the "Never" case the button does not come, the time
    // runs out, and the lines below confirm that it is still absent.
    pumpUntil([&] { return frame->m_toolBar->GetToolEnabled(ContentBrowserFrame::ID_BACK); }, 2);
    EXPECT_EQ(GetParam().offersBack, frame->m_toolBar->GetToolEnabled(ContentBrowserFrame::ID_BACK));
    EXPECT_EQ(GetParam().offersBack, frame->m_toolBar->IsShown());
    // The data is a local variable that the frame refers to, so the frame must go before this
    // function returns; it then leaves the list as well.
    close(frame);
    frames.pop_back();
}

INSTANTIATE_TEST_SUITE_P(Types, BackButtonTypeTest,
                         ::testing::Values(BackButtonCase{"OnRequest", "0", false, true},
                                           BackButtonCase{"Always", "1", true, true},
                                           BackButtonCase{"Never", "2", false, false}),
                         [](const ::testing::TestParamInfo<BackButtonCase>& info) { return info.param.name; });

TEST_F(ContentBrowserFrameTest, AnItemMayChooseTheWindowSize)
{
    Zida::ContentItem* sized = linksPackage();
    sized->metadata["WindowWidth"] = "1024";
    sized->metadata["WindowHeight"] = "768";
    Zida::ContentItemData data(sized, Zida::ContentItemData::AccessPlay);
    TestFrame* frame = open(sized, &data);
    // The size chosen by the item is that of the client area, without the window's borders and
    // title.
    EXPECT_EQ(wxSize(1024, 768), frame->GetClientSize());
    // Opening the frame marks the data as in use.
    EXPECT_EQ(Zida::ContentItemData::UsageInUse, data.usageState);

    Zida::ContentItem* half = linksPackage();
    // A width without a height is not enough: the standard size applies to both, and 1024 is
    // ignored.
    half->metadata["WindowWidth"] = "1024";
    Zida::ContentItemData halfData(half, Zida::ContentItemData::AccessPlay);
    TestFrame* standard = open(half, &halfData);
    EXPECT_EQ(standard->ConvertDialogToPixels(wxSize(500, 340)), standard->GetClientSize());
    // Both data objects end with this function, so the frames that refer to them are closed first.
    for (TestFrame* f : {frame, standard})
        close(f);
    frames.clear();
}

// One load error and whether the user is to see it. The text matters as well as the code, as the
// cases show.
struct ErrorCase {
    const char* name;
    int code;
    const char* text;
    bool shown;
};

class LoadErrorTest : public ContentBrowserFrameTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(LoadErrorTest, ShowsLoadErrorsInTheInfoBar)
{
    TestFrame* frame = open(linksPackage());
    ASSERT_TRUE(pumpUntil([&] { return showsPage(frame); }));
    // A made-up error for an address with folders and a query. The message is to name only the
    // last part of the path, so ".../folder/missing.html?x=1" becomes "missing.html".
    wxWebViewEvent error(wxEVT_WEBVIEW_ERROR, frame->webView()->GetId(),
                         "http://127.0.0.1/id/folder/missing.html?x=1", "");
    error.SetInt(GetParam().code);
    error.SetString(GetParam().text);
    frame->webView()->GetEventHandler()->ProcessEvent(error);
    EXPECT_EQ(GetParam().shown, frame->m_infoBar->IsShown());
    const wxString expected =
        GetParam().shown ? wxString::Format("Web Error: %s (%d, missing.html)", GetParam().text, GetParam().code)
                         : wxString();
    // The message function is also called directly, because an error that is not shown is one for
    // which it returns an empty string.
    EXPECT_EQ(expected, ContentBrowserFrame::LoadErrorMessage(GetParam().code, GetParam().text, error.GetURL()));
}

// The first three cases share one code and differ only in their text: two are no real failures and
// stay hidden, while the third is shown. A test of the code alone could not tell them apart.
INSTANTIATE_TEST_SUITE_P(
    Errors, LoadErrorTest,
    ::testing::Values(ErrorCase{"PluginTookOver", wxWEBVIEW_NAV_ERR_OTHER, "Plug-In handled load", false},
                      ErrorCase{"NoContent", wxWEBVIEW_NAV_ERR_OTHER, "Server answered 204", false},
                      ErrorCase{"OtherError", wxWEBVIEW_NAV_ERR_OTHER, "Frame load interrupted", true},
                      ErrorCase{"NotFound", wxWEBVIEW_NAV_ERR_NOT_FOUND, "Not Found", true}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

} // namespace
} // namespace ViewerTest
