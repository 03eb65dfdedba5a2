// The library's requests to the user, raised on a library thread, reach the
// info bar on the main thread with their message and buttons.

#include "AppRun.h"

#include "Frames/VornMoviesContentList.h"
#include "VornMoviesApp.h"

#include "manager/ContentManager.h"
#include "manager/UserAction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

using VornTest::AppRun;
using Zida::UserAction;

struct Shown {
    UserAction::ActionType type;
    const char* message;
    std::vector<int> buttons;
};

TEST(UserActionTest, EachRequestShowsItsMessageAndButtonsOnlyOnTheMainThread)
{
    AppRun run;
    run.setUnreachableService();
    ASSERT_TRUE(run.start());
    Zida::ContentManager& manager = run.app().m_contentManager;
    VornMoviesContentList* frame = run.frame();
    ASSERT_TRUE(run.runUntil([&] { return frame->IsEnabled() && manager.status() == Zida::ContentManager::Ready &&
                                          manager.count() == 0; }));

    const int dismiss = VornMoviesContentList::ID_INFOBAR_DISMISS;
    const Shown cases[] = {
        {UserAction::ServiceError, "Could not update cloud content", {ID_UPDATE_CONTENT, dismiss}},
        {UserAction::SignInRequired, "Sign in to access your cloud content", {ID_SIGN_IN, ID_REDEEM_CODE, dismiss}},
        {UserAction::SignInFailed, "The user could not be authenticated. Please sign in.", {ID_SIGN_IN, dismiss}},
        {UserAction::LocalStorageScanError, "Error while scanning local storage", {}},
    };
    const int allButtons[] = {ID_SIGN_IN, ID_REDEEM_CODE, ID_UPDATE_CONTENT, VornMoviesContentList::ID_SOFTWARE_UPDATE,
                              dismiss};
    for (const Shown& shown : cases) {
        SCOPED_TRACE(shown.message);
        const wxString before = frame->GetInfoBarText();
        std::thread library([&] { manager.requestUserAction(shown.type, "the service's own words", std::string()); });
        library.join();
        // Nothing of the window changes on the library's thread.
        EXPECT_EQ(before, frame->GetInfoBarText());
        ASSERT_TRUE(run.runUntil([&] { return frame->GetInfoBarText() == shown.message; }, 10));
        EXPECT_TRUE(frame->IsInfoBarShown());
        for (int id : allButtons) {
            const bool expected = std::find(shown.buttons.begin(), shown.buttons.end(), id) != shown.buttons.end();
            EXPECT_EQ(expected, frame->InfoBarHasButton(id)) << "button " << id;
        }
    }

    // New credentials and a download paused on a mobile network show
    // nothing; the message before them stays, without buttons to repeat.
    for (auto type : {UserAction::CredentialsStored, UserAction::DownloadPausedOnMobileNetwork}) {
        std::thread library([&] { manager.requestUserAction(type, std::string(), std::string()); });
        library.join();
        run.runUntil([] { return false; }, 1);
        EXPECT_EQ("Error while scanning local storage", frame->GetInfoBarText());
    }
    EXPECT_TRUE(run.quit());
}

} // namespace
