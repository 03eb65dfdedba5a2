// The library's requests to the user, raised on a library thread, reach the
// info bar on the main thread with their message and buttons; a failed
// sign-in also asks at once whether to sign in again or quit.

#include "AppRun.h"

#include "Frames/VornMoviesContentList.h"
#include "Shell/VornMoviesApp.h"

#include "Frames/VPSignInDialog.h"
#include "item/ContentItem.h"
#include "manager/ContentManager.h"
#include "manager/UserAction.h"
#include "support/service/ServiceStandIn.h"

#include <gtest/gtest.h>

#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <fstream>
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
        ASSERT_TRUE(run.runUntil([&] { return frame->GetInfoBarText() == shown.message; }));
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
        ASSERT_TRUE(run.runQueuedEvents());
        EXPECT_EQ("Error while scanning local storage", frame->GetInfoBarText());
    }
    EXPECT_TRUE(run.quit());
}

struct WhilePrepared {
    UserAction::ActionType type;
    const char* message;
    bool shownWhilePrepared;
};

TEST(UserActionTest, OnlyTheCallToSignInWaitsWhileAnItemIsPrepared)
{
    AppRun run;
    run.setUnreachableService();
    const std::string filmFile = run.dir.file("film.mp4");
    std::ofstream(filmFile, std::ios::binary) << "a film";
    ASSERT_TRUE(run.start());
    Zida::ContentManager& manager = run.app().m_contentManager;
    VornMoviesContentList* frame = run.frame();
    ASSERT_TRUE(run.runUntil([&] { return frame->IsEnabled() && VornTest::settled(manager); }));
    Zida::ContentItem* film = manager.requestItemForFileName(filmFile, false);
    ASSERT_NE(nullptr, film);

    const WhilePrepared cases[] = {
        {UserAction::SignInRequired, "Sign in to access your cloud content", false},
        {UserAction::ServiceError, "Could not update cloud content", true},
        {UserAction::LocalStorageScanError, "Error while scanning local storage", true},
    };
    for (const WhilePrepared& request : cases) {
        SCOPED_TRACE(request.message);
        const UserAction action(request.type, "the service's own words", std::string());
        // The preparation's statuses wait in the event queue, so the action
        // is still being prepared when the request is handled.
        frame->startItemAction(Zida::ContentItemData::AccessPlay, film);
        ASSERT_EQ(film, frame->actionItem());
        frame->showInfoBarMessage(action);
        EXPECT_EQ(request.shownWhilePrepared, frame->IsInfoBarShown());
        if (request.shownWhilePrepared) {
            EXPECT_EQ(request.message, frame->GetInfoBarText());
        }
        EXPECT_FALSE(frame->InfoBarHasButton(ID_SIGN_IN));

        // Once the action has ended, every request shows.
        frame->stopPlayback();
        ASSERT_EQ(nullptr, frame->actionItem());
        frame->showInfoBarMessage(action);
        EXPECT_TRUE(frame->IsInfoBarShown());
        EXPECT_EQ(request.message, frame->GetInfoBarText());
        EXPECT_EQ(request.type == UserAction::SignInRequired, frame->InfoBarHasButton(ID_SIGN_IN));
    }
    EXPECT_TRUE(run.quit());
}

// Answers the sign-in prompt as told, noting what it asked and what the
// window showed meanwhile; cancels every other dialog, noting whether it
// was the sign-in dialog.
class SignInPromptAnswers : public wxModalDialogHook {
public:
    struct Prompt {
        wxString message, caption, okLabel, cancelLabel;
        long style = 0;
        bool infoBarShown = false;
        wxString infoBarText;
        bool signInButton = false;
    };

    explicit SignInPromptAnswers(VornMoviesContentList* frame) : frame(frame) { Register(); }
    ~SignInPromptAnswers() override { Unregister(); }

    int answer = wxID_OK;
    std::vector<Prompt> prompts;
    int signInDialogs = 0;
    int otherDialogs = 0;

protected:
    int Enter(wxDialog* dialog) override
    {
        auto* box = dynamic_cast<wxMessageDialog*>(dialog);
        if (box == nullptr) {
            if (dynamic_cast<VPSignInDialog*>(dialog) != nullptr)
                ++signInDialogs;
            else
                ++otherDialogs;
            return wxID_CANCEL;
        }
        Prompt prompt;
        prompt.message = box->GetMessage();
        prompt.caption = box->GetTitle();
        prompt.okLabel = box->GetOKLabel();
        prompt.cancelLabel = box->GetCancelLabel();
        prompt.style = box->GetMessageDialogStyle();
        prompt.infoBarShown = frame->IsInfoBarShown();
        prompt.infoBarText = frame->GetInfoBarText();
        prompt.signInButton = frame->InfoBarHasButton(ID_SIGN_IN);
        prompts.push_back(prompt);
        return answer;
    }
    void Exit(wxDialog*) override {}

private:
    VornMoviesContentList* frame;
};

TEST(UserActionTest, AFailedSignInAtStartWarnsThenAsksToSignInAgainOrQuit)
{
    AppRun run;
    VornTest::ServiceStandIn standIn;
    standIn.editAccount([&](VornTest::ServiceAccount& account) {
        account = VornTest::ServiceAccount::sample(1, standIn.rootURL());
        // The stored sign-in is renewed at once.
        account.expiresIn = 0;
    });
    run.signInBeforehand(standIn);
    // The password was changed elsewhere meanwhile: the renewal is refused.
    standIn.editAccount([](VornTest::ServiceAccount& account) {
        account.refreshToken = "refresh-token-changed";
        account.password = "changed elsewhere";
    });
    run.setService(standIn.baseURL(), standIn.tokenURL());
    ASSERT_TRUE(run.start());
    Zida::ContentManager& manager = run.app().m_contentManager;
    VornMoviesContentList* frame = run.frame();
    SignInPromptAnswers answers(frame);

    // "Sign In": the warning stays in the info bar and the sign-in dialog opens.
    ASSERT_TRUE(run.runUntil([&] { return answers.signInDialogs == 1; }))
        << "prompts " << answers.prompts.size() << ", cloud " << manager.cloudStatus();
    ASSERT_EQ(1u, answers.prompts.size());
    const SignInPromptAnswers::Prompt& prompt = answers.prompts[0];
    EXPECT_EQ("The user could not be authenticated. Please sign in.", prompt.message);
    EXPECT_EQ("Warning", prompt.caption);
    EXPECT_EQ("Sign In", prompt.okLabel);
    EXPECT_EQ("Quit", prompt.cancelLabel);
    EXPECT_TRUE(prompt.style & wxICON_EXCLAMATION);
    EXPECT_TRUE(prompt.infoBarShown) << "the warning shows before the prompt";
    EXPECT_EQ("The user could not be authenticated. Please sign in.", prompt.infoBarText);
    EXPECT_TRUE(prompt.signInButton);
    EXPECT_EQ(Zida::ContentManager::CloudSignInRenewal, manager.cloudStatus());
    EXPECT_EQ(0, answers.otherDialogs);
    EXPECT_TRUE(frame->IsShown());

    // The next refused sign-in, answered "Quit", closes the window.
    ASSERT_TRUE(run.runUntil([&] { return VornTest::settled(manager); }));
    answers.answer = wxID_CANCEL;
    manager.update(false);
    EXPECT_TRUE(run.runUntil([] { return wxTopLevelWindows.empty(); }));
    EXPECT_EQ(2u, answers.prompts.size());
    EXPECT_EQ(1, answers.signInDialogs);
}

} // namespace
