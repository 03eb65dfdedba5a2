// The account commands, the info bar's buttons and the library's requests
// open their dialogs over the main window; what is enabled follows the
// account.

#include "AppRun.h"

#include "App/WindowSearch.h"
#include "Controls/ContentItemsListBox.h"
#include "Frames/VPBlogDialog.h"
#include "Frames/VPRedeemCodeDialog.h"
#include "Frames/VPShopSelectDialog.h"
#include "Frames/VPSignInDialog.h"
#include "Frames/VPWebDialog.h"
#include "Frames/VornMoviesContentList.h"
#include "Shell/VornMoviesApp.h"

#include "manager/ContentManager.h"
#include "manager/UserAction.h"
#include "support/service/ServiceStandIn.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/modalhook.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using VornTest::AppRun;
using Zida::ContentManager;

// Cancels every dialog that opens and notes which of the account dialogs
// it was, and whether the main window owned it.
class DialogKinds : public wxModalDialogHook {
public:
    explicit DialogKinds(wxWindow* owner)
        : owner(owner)
    {
        Register();
    }
    ~DialogKinds() override { Unregister(); }

    int Enter(wxDialog* dialog) override
    {
        std::string kind = "other";
        if (dynamic_cast<VPSignInDialog*>(dialog))
            kind = "sign-in";
        else if (dynamic_cast<VPRedeemCodeDialog*>(dialog))
            kind = "redeem";
        else if (dynamic_cast<VPWebDialog*>(dialog))
            kind = "form";
        else if (dynamic_cast<VPShopSelectDialog*>(dialog))
            kind = "shops";
        else if (dynamic_cast<VPBlogDialog*>(dialog))
            kind = "news";
        if (dialog->GetParent() != owner)
            kind += " (not over the main window)";
        kinds.push_back(kind);
        return wxID_CANCEL;
    }

    wxWindow* owner;
    std::vector<std::string> kinds;
};

bool ready(const ContentManager& manager)
{
    return manager.status() == ContentManager::Ready;
}

TEST(AccountCommands, WithoutAnAccountSignInAndRedeemOpenTheirDialogs)
{
    AppRun run;
    VornTest::ServiceStandIn standIn;
    run.setService(standIn.baseURL(), standIn.tokenURL());
    ASSERT_TRUE(run.start());
    ContentManager& manager = run.app().m_contentManager;
    VornMoviesContentList* frame = run.frame();
    ASSERT_TRUE(run.runUntil([&] { return frame->IsEnabled() && ready(manager); }));
    EXPECT_TRUE(run.isEnabled(ID_SIGN_IN));
    EXPECT_TRUE(run.isEnabled(ID_REDEEM_CODE));
    EXPECT_FALSE(run.isEnabled(ID_NEWS));
    EXPECT_FALSE(run.isEnabled(ID_SHOP));

    DialogKinds hook(frame);
    run.command(ID_SIGN_IN);
    run.command(ID_REDEEM_CODE);
    // The library asks for the sign-in and the registration from its threads.
    for (auto type : {Zida::UserAction::ShowSignIn, Zida::UserAction::ShowRegistration}) {
        std::thread library([&] { manager.requestUserAction(type, std::string(), std::string()); });
        library.join();
    }
    run.runUntil([&] { return hook.kinds.size() >= 4; }, 20);
    // The info bar's buttons act as the commands.
    std::thread library(
        [&] { manager.requestUserAction(Zida::UserAction::SignInRequired, std::string(), std::string()); });
    library.join();
    ASSERT_TRUE(run.runUntil([&] { return frame->InfoBarHasButton(ID_SIGN_IN); }));
    for (int id : {ID_SIGN_IN, ID_REDEEM_CODE}) {
        auto* button = dynamic_cast<wxButton*>(frame->FindWindow(id));
        ASSERT_NE(nullptr, button) << id;
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(button);
        const size_t shown = hook.kinds.size();
        button->GetEventHandler()->ProcessEvent(click);
        ASSERT_TRUE(run.runUntil([&] { return hook.kinds.size() > shown; })) << id;
    }
    const std::vector<std::string> expected = {"sign-in", "redeem", "sign-in", "form", "sign-in", "redeem"};
    EXPECT_EQ(expected, hook.kinds);
    EXPECT_TRUE(run.quit());
}

TEST(AccountCommands, WithAnAccountSeveralShopsAndNewsHaveTheirDialogs)
{
    AppRun run;
    VornTest::ServiceStandIn standIn;
    standIn.editAccount(
        [&](VornTest::ServiceAccount& account) { account = VornTest::ServiceAccount::sample(2, standIn.rootURL()); });
    run.signInBeforehand(standIn);
    run.setService(standIn.baseURL(), standIn.tokenURL());
    ASSERT_TRUE(run.start());
    ContentManager& manager = run.app().m_contentManager;
    VornMoviesContentList* frame = run.frame();
    ASSERT_TRUE(run.runUntil([&] {
        return frame->IsEnabled() && ready(manager) && manager.cloudStatus() == ContentManager::CloudAvailable &&
               run.isEnabled(ID_SHOP) && run.isEnabled(ID_NEWS);
    }));
    // Signed in: nothing to sign in to.
    EXPECT_FALSE(run.isEnabled(ID_SIGN_IN));

    DialogKinds hook(frame);
    run.command(ID_SHOP);
    run.command(ID_NEWS);
    // Signed in and valid, the sign-in command does nothing.
    run.command(ID_SIGN_IN);
    EXPECT_EQ((std::vector<std::string>{"shops", "news"}), hook.kinds);
    EXPECT_TRUE(run.quit());
}

TEST(AccountCommands, NewsNotSeenBeforeOpenByThemselvesOnce)
{
    AppRun run;
    VornTest::ServiceStandIn standIn;
    standIn.editAccount([&](VornTest::ServiceAccount& account) {
        account = VornTest::ServiceAccount::sample(2, standIn.rootURL());
        Poco::JSON::Object::Ptr second = new Poco::JSON::Object(*account.news->getObject(0));
        second->set("title", std::string("Second post"));
        account.news->add(second);
    });
    // Signed in before, but the news came out since.
    run.signInBeforehand(standIn, false);
    run.setService(standIn.baseURL(), standIn.tokenURL());
    ASSERT_TRUE(run.start());
    ContentManager& manager = run.app().m_contentManager;
    VornMoviesContentList* frame = run.frame();
    auto* list = findChild<ContentItemsListBox>(frame);
    ASSERT_NE(nullptr, list);
    int resets = 0;
    list->Bind(wxEVT_CONTENTITEM_CHANGED, [&](ContentItemEvent& event) {
        resets += event.GetChangeType() == Zida::ContentItemChange::ListReset;
        event.Skip();
    });
    DialogKinds hook(frame);

    // The catalogue's reset after the news arrived opens them, over the
    // main window, and from then on they count as read.
    ASSERT_TRUE(run.runUntil([&] {
        return !hook.kinds.empty() && ready(manager) && manager.cloudStatus() == ContentManager::CloudAvailable;
    }));
    EXPECT_EQ((std::vector<std::string>{"news"}), hook.kinds);
    EXPECT_EQ(2u, manager.blogPosts().posts().size());
    EXPECT_EQ(0u, manager.blogPosts().newCount());

    // The next update and reset bring the same posts, no longer new: the
    // dialog stays closed.
    ASSERT_TRUE(run.runUntil([&] { return VornTest::settled(manager); }));
    const int resetsBefore = resets;
    manager.update(false);
    ASSERT_EQ(ContentManager::Updating, manager.status());
    ASSERT_TRUE(run.runUntil([&] { return VornTest::settled(manager); }));
    manager.setFilter(ContentManager::FilterAll);
    ASSERT_TRUE(run.runUntil([&] { return resets > resetsBefore; }));
    ASSERT_TRUE(run.runQueuedEvents());
    EXPECT_EQ((std::vector<std::string>{"news"}), hook.kinds);
    EXPECT_EQ(2u, manager.blogPosts().posts().size());
    EXPECT_TRUE(run.quit());
}

} // namespace
