// The shop selection, the news and the rate-and-share dialogs: what they
// show of the service's data, and that they hand only web addresses to the
// browser.

#include "AccountDialogFixture.h"
#include "LogCapture.h"
#include "SyntheticInput.h"

#include "Frames/VPBlogDialog.h"
#include "Components/ResourceUtil.h"
#include "Frames/VPItemFeedbackDialog.h"
#include "Frames/VPShopSelectDialog.h"
#include "support/FakeBrowser.h"
#include "support/toolkit/XInput.h"

#include "item/ContentItem.h"
#include "net/ShopList.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/gbsizer.h>
#include <wx/hyperlink.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/webview.h>

#include <X11/keysym.h>

#include <string>
#include <vector>

namespace {

using VornTest::MessageBoxAnswers;
using VornTest::ModalScript;
using VornTest::click;

class ServiceDialogs : public VornTest::AccountDialogFixture {
public:
    // Both address fields get the same value, so a test's address is the one in use whichever
    // field is read.
    Poco::JSON::Object::Ptr post(const std::string& title, const std::string& address)
    {
        Poco::JSON::Object::Ptr object = new Poco::JSON::Object;
        object->set("publishDate", std::string("2026-01-01T00:00:00Z"));
        object->set("title", title);
        object->set("internalURL", address);
        object->set("webURL", address);
        return object;
    }

    // The account's news as the content manager keeps them.
    void storeNews(const std::vector<Poco::JSON::Object::Ptr>& posts)
    {
        // The array is replaced, not extended, so each call sets the complete news and an empty
        // list removes them all.
        standIn.editAccount([&](VornTest::ServiceAccount& account) {
            account.news = new Poco::JSON::Array;
            for (const auto& p : posts)
                account.news->add(p);
        });
        // Brings the manager's list up to date with the changed account. The tests that store news
        // sign in before they do so.
        manager.blogPosts().update(&manager);
    }

    MessageBoxAnswers boxes;
};

TEST_F(ServiceDialogs, ShopSelectionListsEachShopAndOpensOnlyWebAddresses)
{
    // Only the first shop gets a picture; the second is left without one to show that its row
    // still appears.
    Poco::JSON::Object::Ptr withIcon = VornTest::ServiceAccount::shopRecord(1, "Audio", false);
    withIcon->set("shopIcon", servePicture("/icons/1.png", *wxBLUE));
    Poco::JSON::Object::Ptr local = VornTest::ServiceAccount::shopRecord(2, "Local", false);
    // An address that is not on the web, which the dialog must list but not open.
    local->set("shopUrl", std::string("file:///etc/passwd"));
    storeShops({withIcon, local});
    const Zida::ShopList shops(manager, true);
    ASSERT_EQ(2u, shops.shops().size());

    VornTest::FakeBrowser browser;
    VornTest::LogCapture log;
    VPShopSelectDialog dialog(nullptr);
    dialog.SetShopList(shops);
    EXPECT_EQ("Shop", dialog.GetTitle());
    // Two rows a shop: the icon spans both, the link above the description.
    EXPECT_EQ(6u, dialog.m_shopSizer->GetItemCount());
    std::vector<wxHyperlinkCtrl*> links;
    // Walks the six grid items, three for each of the two shops: icon, link and description. The
    // links are collected in sizer order, so links[0] belongs to the first shop.
    for (wxSizerItem* item : dialog.m_shopSizer->GetChildren()) {
        // The cast holds because a grid bag sizer contains only items of this type.
        auto* gridItem = static_cast<wxGBSizerItem*>(item);
        if (auto* bitmap = dynamic_cast<wxStaticBitmap*>(item->GetWindow())) {
            EXPECT_EQ(2, gridItem->GetSpan().GetRowspan());
            // With two rows a shop, the icons stand in rows 0 and 2. The one in row 0 must have
            // loaded its picture; the other control exists but has no valid bitmap.
            EXPECT_EQ(gridItem->GetPos().GetRow() == 0, bitmap->GetBitmap().IsOk());
        }
        if (auto* link = dynamic_cast<wxHyperlinkCtrl*>(item->GetWindow()))
            links.push_back(link);
    }
    ASSERT_EQ(2u, links.size());
    EXPECT_EQ("Audio", links[0]->GetLabel());
    EXPECT_GE(dialog.GetClientSize().x, 320);

    ModalScript script;
    script.then("shown", [&] { return dialog.IsModal(); },
                [&] {
                    // Both links are clicked in one run, so the single browser call and the single
                    // error checked below show that one was opened and the other refused.
                    for (wxHyperlinkCtrl* link : links)
                        click(link);
                    // The dialog stays for another shop.
                    EXPECT_TRUE(dialog.IsModal());
                    click(dialog.m_sdbSizerCancel);
                });
    script.start();
    EXPECT_EQ(wxID_CANCEL, dialog.ShowModal());
    const auto calls = browser.calls(1);
    ASSERT_EQ(1u, calls.size());
    ASSERT_EQ(1u, calls[0].size());
    // A position of 0 means that the address starts with this text; anything may follow it.
    EXPECT_EQ(0u, calls[0][0].find("http://shop.example/1")) << calls[0][0];
    EXPECT_EQ(1u, log.errors().size());

    // No shop at all: only the prompt, at the least width.
    const Zida::ShopList none(manager, false);
    // This list has no shops, so the sizer stays empty and the width is exactly the minimum of
    // 320, where the filled dialog may be wider.
    VPShopSelectDialog empty(nullptr);
    empty.SetShopList(none);
    EXPECT_EQ(0u, empty.m_shopSizer->GetItemCount());
    EXPECT_EQ(320, empty.GetClientSize().x);
}

TEST_F(ServiceDialogs, NewsPageThroughThePostsAndAnEmptyListIsANote)
{
    signIn();
    // The unsuitable address is in the middle, so paging has to pass over it and still reach a
    // post that loads.
    storeNews({post("One", standIn.url("news/1")), post("Two", "file:///etc/passwd"),
               post("Three", standIn.url("news/3"))});
    // A reference to the manager's own list, not a copy. The later calls of storeNews change what
    // it holds, and the dialogs further down are given the same object.
    Zida::BlogPostList& news = manager.blogPosts();
    ASSERT_EQ(3u, news.posts().size());
    VPBlogDialog dialog(nullptr);
    dialog.SetPostList(&news);
    EXPECT_EQ("News", dialog.GetTitle());
    EXPECT_TRUE(dialog.m_nextButton->IsShown());
    // While there are posts to page through, Enter moves on; with one post or none, Close is the
    // default instead.
    EXPECT_EQ(dialog.m_nextButton, dialog.GetDefaultItem());
    EXPECT_FALSE(dialog.m_prevButton->IsEnabled());
    EXPECT_EQ(wxString(standIn.url("news/1")), dialog.GetDisplayedAddress());

    ModalScript script;
    script.then("shown", [&] { return dialog.IsModal(); },
                [&] {
                    click(dialog.m_nextButton);
                    // A post whose address is no web address is not loaded.
                    EXPECT_EQ(1, dialog.GetCurrentIndex());
                    // The index moves on to the second post although its page is refused, and the
                    // address is emptied, so the first post's address is not shown for the second.
                    EXPECT_TRUE(dialog.GetDisplayedAddress().empty());
                    click(dialog.m_nextButton);
                    EXPECT_EQ(wxString(standIn.url("news/3")), dialog.GetDisplayedAddress());
                    // This is index 2 of three posts, the end of the list, so only the way back is
                    // open.
                    EXPECT_FALSE(dialog.m_nextButton->IsEnabled());
                    EXPECT_TRUE(dialog.m_prevButton->IsEnabled());
                    click(dialog.m_closeButton);
                });
    script.start();
    // The Close button gives the same result as Cancel.
    EXPECT_EQ(wxID_CANCEL, dialog.ShowModal());
    EXPECT_TRUE(script.finished()) << script.stalledAt();

    // One post: no paging; none: a note, nothing loaded, Close.
    storeNews({post("One", standIn.url("news/1"))});
    // A new dialog is made for each list, so the paging buttons are judged from a fresh start.
    VPBlogDialog single(nullptr);
    single.SetPostList(&news);
    EXPECT_FALSE(single.m_nextButton->IsShown());
    EXPECT_FALSE(single.m_prevButton->IsShown());
    EXPECT_EQ(single.m_closeButton, single.GetDefaultItem());

    // Leaves the account with no posts at all, which the dialog must accept without loading a
    // page.
    storeNews({});
    VPBlogDialog empty(nullptr);
    empty.SetPostList(&news);
    EXPECT_TRUE(empty.GetDisplayedAddress().empty());
    EXPECT_FALSE(empty.m_nextButton->IsShown());
    EXPECT_EQ(empty.m_closeButton, empty.GetDefaultItem());
}

// Escape closes the news as it closes any dialog, also while the post's
// page has the keyboard.
TEST_F(ServiceDialogs, EscapeClosesTheNewsWhileThePostHasTheKeyboard)
{
    // The test needs input sent through the display, as an event made by hand would not show where
    // the keyboard focus really is.
    if (!VornTest::XInput::available())
        GTEST_SKIP() << "the display has no test extension";
    signIn();
    storeNews({post("One", standIn.url("news/1")), post("Two", standIn.url("news/2"))});
    VPBlogDialog dialog(nullptr);
    dialog.SetPostList(&manager.blogPosts());
    ASSERT_NE(nullptr, dialog.m_webView);

    ModalScript script;
    // Being modal is not enough: a key press goes to the active window, so sending it earlier
    // could miss the dialog.
    script.then("active", [&] { return dialog.IsModal() && dialog.IsActive(); },
                [&] {
                    // The click puts the keyboard into the page, so that Escape arrives at the web
                    // view and not at a button of the dialog.
                    VornTest::XInput::click(dialog.m_webView, wxPoint(2, 2));
                    VornTest::XInput::key(XK_Escape);
                });
    script.start();
    // Nothing else in the script closes the dialog, so this result can only come from Escape.
    EXPECT_EQ(wxID_CANCEL, dialog.ShowModal());
    EXPECT_TRUE(script.finished()) << script.stalledAt();
}

TEST_F(ServiceDialogs, NewsLinksForANewWindowGoToTheBrowserWhenTheyAreWebAddresses)
{
    // No posts are set and the dialog is not shown. The events are handed straight to the web
    // view's handler, so no real page is needed.
    VPBlogDialog dialog(nullptr);
    ASSERT_NE(nullptr, dialog.m_webView);
    VornTest::FakeBrowser browser;
    VornTest::LogCapture log;
    for (const char* address : {"https://shop.example/article?id=1", "file:///home", "javascript:alert(1)"}) {
        // The event carries the web view's id and object, as a real one would, so that handlers
        // bound to that control receive it.
        wxWebViewEvent event(wxEVT_WEBVIEW_NEWWINDOW, dialog.m_webView->GetId(), address, "");
        event.SetEventObject(dialog.m_webView);
        dialog.m_webView->GetEventHandler()->ProcessEvent(event);
        // The web view itself opens no window.
        EXPECT_FALSE(event.IsAllowed()) << address;
    }
    const auto calls = browser.calls(1);
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(std::vector<std::string>{"https://shop.example/article?id=1"}, calls[0]);
    // Of the three addresses one went to the browser, and each of the other two left an error in
    // the log.
    EXPECT_EQ(2u, log.errors().size());

    // Pages move only within the web.
    wxWebViewEvent local(wxEVT_WEBVIEW_NAVIGATING, dialog.m_webView->GetId(), "file:///etc/passwd", "");
    // A navigation event is allowed until a handler vetoes it, so a false result proves that the
    // dialog stepped in, and a true one that it let the page go.
    dialog.m_webView->GetEventHandler()->ProcessEvent(local);
    EXPECT_FALSE(local.IsAllowed());
    wxWebViewEvent web(wxEVT_WEBVIEW_NAVIGATING, dialog.m_webView->GetId(), "https://shop.example/next", "");
    dialog.m_webView->GetEventHandler()->ProcessEvent(web);
    EXPECT_TRUE(web.IsAllowed());
}

// Prepares a signed-in account with sample content and picks one item for the feedback dialog. The
// constructor and the destructor also set and clear the resource directory around each test.
class RateAndShare : public ServiceDialogs {
public:
    RateAndShare()
    {
        SetResourcesDir(VORN_RESOURCES_DIR);
        // The order matters: the content is put into the account first, then comes the sign-in,
        // and only then is the item looked up in the manager by the first record's project number.
        standIn.editAccount([&](VornTest::ServiceAccount& account) { account.addSampleContent(2, standIn.rootURL()); });
        signIn();
        const int project = standIn.accountCopy().content.front().record->getValue<int>("ProjectID");
        item = manager.findItemByProjectId(static_cast<std::uint64_t>(project));
    }

    // Stars are counted from 1 while m_stars starts at 0, so star 4 is m_stars[3]. The event is
    // only the pressing of the button, so the dialog must react without waiting for the release.
    void press(VPItemFeedbackDialog& dialog, int star)
    {
        wxMouseEvent down(wxEVT_LEFT_DOWN);
        down.SetEventObject(dialog.m_stars[star - 1]);
        dialog.m_stars[star - 1]->GetEventHandler()->ProcessEvent(down);
    }

    // IsSameAs compares the shared bitmap data and not the pixels. The count is right as long as
    // the dialog gives its stars the same bitmap that GetStarImage returns.
    int fullStars(VPItemFeedbackDialog& dialog)
    {
        int full = 0;
        for (wxStaticBitmap* star : dialog.m_stars)
            full += star->GetBitmap().IsSameAs(dialog.GetStarImage(true)) ? 1 : 0;
        return full;
    }

    // Runs after the test body, so the pictures can be loaded for the whole test and the setting
    // does not outlast it.
    ~RateAndShare() override { SetResourcesDir(wxString()); }

    // Points to an item looked up in the manager and is not deleted here. The tests check it for
    // null before they use it.
    Zida::ContentItem* item = nullptr;
};

TEST_F(RateAndShare, StarsStoreTheRatingAtOnceAndShareOpensThePostPage)
{
    ASSERT_NE(nullptr, item);
    // A fraction shows that ratings are rounded up for display: 2.2 gives three full stars, where
    // rounding to the nearest would give two.
    item->setUserRating(2.2);
    VornTest::FakeBrowser browser;
    VPItemFeedbackDialog dialog(nullptr, manager);
    dialog.SetAutoFeedback(false);
    dialog.SetContentItem(item);
    EXPECT_EQ("Rate and Share", dialog.GetTitle());
    EXPECT_EQ("Share", dialog.m_sdbSizerOK->GetLabelText());
    EXPECT_FALSE(dialog.m_doNotAskCheckBox->IsShown());
    EXPECT_EQ(wxString(item->Title.load()), dialog.m_itemTitleText->GetLabelText());
    // If both images were the same, fullStars would count every star and the checks below would
    // mean nothing.
    ASSERT_FALSE(dialog.GetStarImage(true).IsSameAs(dialog.GetStarImage(false)));
    EXPECT_EQ(3, fullStars(dialog));

    ModalScript script;
    script.then("shown", [&] { return dialog.IsModal(); },
                [&] {
                    // The rating is stored on the press itself, before Share is clicked. The
                    // second press lowers it from 4 to 1, which also has to empty the stars above
                    // the first.
                    press(dialog, 4);
                    EXPECT_EQ(4, fullStars(dialog));
                    EXPECT_EQ(4.0, item->getUserRating());
                    press(dialog, 1);
                    EXPECT_EQ(1, fullStars(dialog));
                    click(dialog.m_sdbSizerOK);
                    // The service is asked on the task pool.
                    EXPECT_FALSE(dialog.m_sdbSizerOK->IsEnabled());
                });
    script.start();
    // The script ends with the click on Share, so the dialog closes itself once the service has
    // answered.
    EXPECT_EQ(wxID_OK, dialog.ShowModal());
    EXPECT_EQ(1.0, item->getUserRating());
    const auto calls = browser.calls(1);
    ASSERT_EQ(1u, calls.size());
    EXPECT_NE(std::string::npos, calls[0][0].find("share?type=")) << calls[0][0];
}

TEST_F(RateAndShare, AFailedShareKeepsTheDialogAndACancelledOneIsDropped)
{
    ASSERT_NE(nullptr, item);
    VornTest::FakeBrowser browser;
    VornTest::LogCapture log;
    VPItemFeedbackDialog dialog(nullptr, manager);
    dialog.SetContentItem(item);
    // Every share request is answered with this error until clearFailures is called. The HTML body
    // stands for a reply that is not the expected data.
    standIn.failOperation("share_info", VornTest::standInReply(503, "<html>busy</html>", "text/html"));
    ModalScript script;
    // The request runs in the background, so the logged error is the sign that it has failed and
    // that the dialog can be examined.
    script.then("shown", [&] { return dialog.IsModal(); }, [&] { click(dialog.m_sdbSizerOK); })
        .then("failed", [&] { return !log.errors().empty(); },
              [&] {
                  EXPECT_TRUE(dialog.IsModal());
                  EXPECT_TRUE(dialog.m_sdbSizerOK->IsEnabled());
                  // Now slowly, and the user cancels meanwhile.
                  standIn.clearFailures();
                  // The second argument is in microseconds, so replies are held back for 0.3
                  // seconds, long enough for the Cancel click to come before the answer.
                  standIn.setDelay(Poco::Timespan(0, 300 * 1000));
                  click(dialog.m_sdbSizerOK);
                  click(dialog.m_sdbSizerCancel);
              });
    script.start();
    EXPECT_EQ(wxID_CANCEL, dialog.ShowModal());
    EXPECT_TRUE(script.finished()) << script.stalledAt();
    // The delayed reply may still be under way when the dialog closes, so the checks for no
    // further error and no browser call come after this.
    settle();
    EXPECT_EQ(1u, log.errors().size());
    EXPECT_TRUE(browser.calls().empty());
}

TEST_F(RateAndShare, TheCloseBoxWithTheBoxTickedStopsTheAutomaticPrompt)
{
    ASSERT_NE(nullptr, item);
    // The box is ticked in both rounds and only the way of closing differs, so a different result
    // can only come from that.
    for (bool viaCloseBox : {false, true}) {
        // Resets the stored choice so that each round starts from the same state.
        item->setUserFeedbackIgnore(false);
        VPItemFeedbackDialog dialog(nullptr, manager);
        dialog.SetAutoFeedback(true);
        dialog.SetContentItem(item);
        EXPECT_TRUE(dialog.m_doNotAskCheckBox->IsShown());
        ModalScript script;
        script.then("shown", [&] { return dialog.IsModal(); },
                    [&] {
                        dialog.m_doNotAskCheckBox->SetValue(true);
                        if (viaCloseBox)
                            dialog.Close();
                        else
                            click(dialog.m_sdbSizerCancel);
                    });
        script.start();
        EXPECT_EQ(wxID_CANCEL, dialog.ShowModal());
        // The expected value is the loop variable itself: after Cancel the tick is not stored and
        // the value is false, after the close box it is stored and the value is true.
        EXPECT_EQ(viaCloseBox, item->readUserDataBool("ignore_feedback")) << viaCloseBox;
    }
}

} // namespace
