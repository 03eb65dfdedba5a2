// The account's new news open by themselves, over the library's window, but
// under a window manager only once that window is active: a modal dialog
// over a window the manager is still taking in left the window laid out no
// more (the details panel drawn over the list's place until the next
// resize); and a person working in another window meets them when coming
// back. In the running application against the service stand-in.

#include "AppRun.h"

#include "Frames/VPBlogDialog.h"
#include "Frames/VornMoviesContentList.h"
#include "Shell/VornMoviesApp.h"
#include "manager/ContentManager.h"
#include "support/service/ServiceStandIn.h"
#include "support/toolkit/WindowManager.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <wx/frame.h>
#include <wx/modalhook.h>

#include <vector>

namespace {

using VornTest::AppRun;
using Zida::ContentManager;

// Notes, for each news dialog, whether the library's window was active as
// it opened, and closes it.
class NewsOpenings : public wxModalDialogHook {
public:
    explicit NewsOpenings(wxTopLevelWindow* window) : m_window(window) { Register(); }
    ~NewsOpenings() override { Unregister(); }

    std::vector<bool> windowActive;

protected:
    int Enter(wxDialog* dialog) override
    {
        if (dynamic_cast<VPBlogDialog*>(dialog) != nullptr)
            windowActive.push_back(m_window->IsActive());
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}

private:
    wxTopLevelWindow* m_window;
};

TEST(News, OpenOverTheWindowOnlyOnceItIsActive)
{
    VornTest::WindowManager windowManager;
    ASSERT_TRUE(windowManager.managing());
    VornTest::ServiceStandIn standIn;
    standIn.editAccount([&](VornTest::ServiceAccount& account) {
        account = VornTest::ServiceAccount::sample(2, standIn.rootURL());
    });
    const VornTest::ServiceAccount account = standIn.accountCopy();
    AppRun run;
    run.setService(standIn.baseURL(), standIn.tokenURL());
    ASSERT_TRUE(run.start());
    VornMoviesContentList* frame = run.frame();
    ContentManager& manager = run.app().m_contentManager;
    ASSERT_TRUE(run.runUntil([&] { return frame->IsEnabled() && frame->IsActive(); }));

    // The person works in another window while the sign-in brings the news.
    auto* elsewhere = new wxFrame(nullptr, wxID_ANY, "Elsewhere");
    elsewhere->Show();
    gtk_window_present(GTK_WINDOW(elsewhere->GetHandle()));
    ASSERT_TRUE(run.runUntil([&] { return elsewhere->IsActive() && !frame->IsActive(); }));
    NewsOpenings news(frame);
    manager.login(account.user, account.password);
    ASSERT_TRUE(run.runUntil([&] {
        return manager.cloudStatus() == ContentManager::CloudAvailable && VornTest::settled(manager);
    }));
    ASSERT_TRUE(run.runQueuedEvents());
    EXPECT_TRUE(news.windowActive.empty()) << "the news opened over an inactive window";
    EXPECT_NE(0u, manager.blogPosts().newCount()) << "the news wait unread";

    // Back in the library's window, the news open.
    gtk_window_present(GTK_WINDOW(frame->GetHandle()));
    ASSERT_TRUE(run.runUntil([&] { return !news.windowActive.empty(); }));
    EXPECT_EQ(std::vector<bool>{true}, news.windowActive);
    EXPECT_EQ(0u, manager.blogPosts().newCount());
    elsewhere->Destroy();
    EXPECT_TRUE(run.quit());
}

} // namespace
