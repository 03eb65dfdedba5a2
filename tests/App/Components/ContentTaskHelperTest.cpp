#include "Components/ContentTaskHelper.h"
#include "Components/SoftwareVersionCheck.h"

#include "LogCapture.h"
#include "StandInLibrary.h"
#include "SyntheticInput.h"
#include "support/Polling.h"
#include "support/TempDir.h"
#include "support/service/ServiceStandIn.h"

#include "manager/ContentManager.h"
#include "manager/ContentManagerDelegate.h"
#include "manager/UserAction.h"
#include "net/NetworkSettings.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/thread.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using Zida::ContentManager;

// What the dialogs' TaskFinished saw, kept outside the dialog so that it
// can be read after the dialog is gone.
struct Outcome {
    int calls = 0;
    bool failed = false;
    ContentManager::ContentTaskResult result = Zida::ContentTask::Succeeded;
    wxString message;
    bool onMainThread = false;
};

class TaskDialog : public wxDialog, public ContentTaskHelper {
public:
    TaskDialog(ContentManager& manager, Outcome& outcome)
        : wxDialog(nullptr, wxID_ANY, "Task")
        , ContentTaskHelper(this, manager)
        , outcome(outcome)
    {
    }
    // As the application's dialogs do: no notification may reach the
    // helper while the dialog around it is taken apart.
    ~TaskDialog() override { unsubscribe(); }

    void TaskFinished() override
    {
        ++outcome.calls;
        outcome.failed = taskFailed();
        outcome.result = taskResult();
        outcome.message = GetFailMsg();
        outcome.onMainThread = wxIsMainThread();
    }

private:
    Outcome& outcome;
};

// A ready content manager that talks to the service stand-in.
class TaskHelper : public ::testing::Test {
protected:
    TaskHelper()
    {
        VornTest::readyOnStandIn(manager, standIn, dir);
    }
    ~TaskHelper() override { manager.waitForTasks(); }

    std::unique_ptr<TaskDialog> shownDialog()
    {
        auto dialog = std::make_unique<TaskDialog>(manager, outcome);
        dialog->Show();
        return dialog;
    }

    // Runs the main thread's events until the dialog heard of the task's end.
    bool waitForCalls(int calls)
    {
        return VornTest::waitUntil([&] {
            DeliverPostedEvents();
            return outcome.calls >= calls;
        });
    }

    // Lets every task end and every posted event be handled.
    void settle()
    {
        manager.waitForTasks();
        DeliverPostedEvents();
    }

    VornTest::ServiceStandIn standIn;
    VornTest::TempDir dir;
    ContentManager manager;
    Outcome outcome;
};

TEST_F(TaskHelper, AFailedTaskReachesTheDialogOnceOnTheMainThreadWithItsMessage)
{
    auto dialog = shownDialog();
    const VornTest::ServiceAccount account = standIn.accountCopy();
    dialog->monitorTask(ContentManager::TASK_ACCOUNT_UPDATE);
    manager.login(account.user, "wrong");
    ASSERT_TRUE(waitForCalls(1));
    settle();
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_TRUE(outcome.onMainThread);
    EXPECT_TRUE(outcome.failed);
    EXPECT_EQ(outcome.result, Zida::ContentTask::Failed);
    EXPECT_EQ(outcome.message, "The user name or password is incorrect.");

    // Trying again: the next start clears the record.
    manager.login(account.user, account.password);
    ASSERT_TRUE(waitForCalls(2));
    EXPECT_FALSE(outcome.failed);
    EXPECT_EQ(outcome.result, Zida::ContentTask::Succeeded);
    EXPECT_TRUE(manager.hasUserCredentials());
}

TEST_F(TaskHelper, AnEndWithAResultIsNoFailureAndOtherTasksAreNotHeard)
{
    auto dialog = shownDialog();
    dialog->monitorTask(ContentManager::TASK_REDEEM_CODE);
    // Another task starts and ends unheard.
    manager.login("someone@example.com", "wrong");
    settle();
    EXPECT_EQ(outcome.calls, 0);

    manager.redeemCode("NOSUCH", "");
    ASSERT_TRUE(waitForCalls(1));
    EXPECT_FALSE(outcome.failed);
    EXPECT_EQ(outcome.result, 3);

    // Following nothing, nothing is heard.
    dialog->stopMonitorTask();
    manager.redeemCode("NOSUCH", "");
    settle();
    EXPECT_EQ(outcome.calls, 1);
}

TEST_F(TaskHelper, ALateResultForAClosedDialogIsDropped)
{
    // The service answers slowly, so the dialog goes before its task ends.
    standIn.setDelay(Poco::Timespan(0, 300 * 1000));
    const VornTest::ServiceAccount account = standIn.accountCopy();
    auto destroyed = shownDialog();
    destroyed->monitorTask(ContentManager::TASK_ACCOUNT_UPDATE);
    manager.login(account.user, account.password);
    destroyed.reset();
    settle();
    EXPECT_EQ(outcome.calls, 0);

    // Closed but not yet destroyed when the result arrives.
    auto hidden = shownDialog();
    hidden->monitorTask(ContentManager::TASK_ACCOUNT_UPDATE);
    manager.login(account.user, account.password);
    hidden->Hide();
    settle();
    EXPECT_EQ(outcome.calls, 0);

    // The task itself ran to its end.
    EXPECT_TRUE(manager.hasUserCredentials());
}

// Answers the message dialogs that open, one answer each, and notes them.
class MessageDialogAnswers : public wxModalDialogHook {
public:
    explicit MessageDialogAnswers(std::function<int(wxMessageDialog&)> answer)
        : answer(std::move(answer))
    {
        Register();
    }
    ~MessageDialogAnswers() override { Unregister(); }

    int Enter(wxDialog* dialog) override
    {
        auto* message = dynamic_cast<wxMessageDialog*>(dialog);
        if (!message)
            return wxID_NONE;
        shown.push_back(message->GetMessage());
        okLabels.push_back(message->GetOKLabel());
        parents.push_back(message->GetParent());
        return answer(*message);
    }

    std::vector<wxString> shown;
    std::vector<wxString> okLabels;
    std::vector<wxWindow*> parents;

private:
    std::function<int(wxMessageDialog&)> answer;
};

TEST_F(TaskHelper, TheVersionCheckPassesWhenTheServiceAcceptsThisVersion)
{
    auto dialog = shownDialog();
    MessageDialogAnswers answers([](wxMessageDialog&) { return wxID_CANCEL; });
    VornTest::LogCapture log;
    EXPECT_TRUE(dialog->CheckSoftwareVersion(dialog.get()));
    EXPECT_TRUE(answers.shown.empty());
    EXPECT_TRUE(log.errors().empty());
}

// The check as a dialog runs it: whether it passed, the lines logged at
// error level and the message boxes shown.
struct VersionCheck {
    bool passed;
    std::vector<std::string> logged;
    size_t boxes;
};

class VersionVerdict : public TaskHelper {
protected:
    VersionCheck check()
    {
        auto dialog = shownDialog();
        MessageDialogAnswers answers([](wxMessageDialog&) { return wxID_OK; });
        VornTest::LogCapture log;
        const bool passed = dialog->CheckSoftwareVersion(dialog.get());
        return {passed, log.errors(), answers.shown.size()};
    }
};

TEST_F(VersionVerdict, ARequiredUpdateFailsTheCheckWithOneLoggedLineAndNoBox)
{
    standIn.editAccount([](VornTest::ServiceAccount& account) { account.versionStatus = "Incompatible"; });
    const VersionCheck result = check();
    EXPECT_FALSE(result.passed);
    EXPECT_EQ(result.logged, std::vector<std::string>{"Software update required"});
    EXPECT_EQ(result.boxes, 0u);
}

// A reply that cannot be read is the service's failure, as one that is cut
// short: the box with Retry tells it.
TEST_F(VersionVerdict, AnUnreadableReplyIsToldAsTheServicesFailureWithARetry)
{
    standIn.failOperation("check_version", VornTest::standInReply(200, "{broken"));
    auto dialog = shownDialog();
    MessageDialogAnswers answers([](wxMessageDialog&) { return wxID_CANCEL; });
    VornTest::LogCapture log;
    EXPECT_FALSE(dialog->CheckSoftwareVersion(dialog.get()));
    ASSERT_EQ(answers.shown.size(), 1u);
    EXPECT_EQ("Malformed message: The reply is not valid JSON", answers.shown[0]);
    EXPECT_EQ("Retry", answers.okLabels[0]);
    EXPECT_TRUE(log.errors().empty());
}

// Notes the user actions a manager asks for, on whatever thread.
class UserActionsAsked : public Zida::ContentManagerDelegate {
public:
    explicit UserActionsAsked(ContentManager& manager) : Zida::ContentManagerDelegate(manager, true, false) {}
    ~UserActionsAsked() override { unsubscribe(); }

    void onUserActionRequired(const Zida::UserAction& action) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        types.push_back(action.type);
    }

    std::vector<Zida::UserAction::ActionType> asked() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return types;
    }

private:
    mutable std::mutex mutex;
    std::vector<Zida::UserAction::ActionType> types;
};

// The service's answer as the callers see it: an outdated version still
// opens the dialogs (the main window offers the update that the manager
// asks for), a refused one does not.
TEST_F(TaskHelper, TheVersionCheckTellsCurrentOutdatedAndRefusedVersionsApart)
{
    using Verdict = SoftwareVersionCheck::Verdict;
    const struct {
        const char* status;
        Verdict verdict;
        bool updateAsked;
        bool dialogsOpen;
    } cases[] = {
        {"UpToDate", Verdict::UpToDate, false, true},
        {"OutOfDate", Verdict::OutOfDate, true, true},
        {"Incompatible", Verdict::UpdateRequired, true, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.status);
        standIn.editAccount([&](VornTest::ServiceAccount& account) { account.versionStatus = row.status; });
        // A manager asks the service once per run.
        VornTest::TempDir own;
        ContentManager fresh;
        VornTest::readyOnStandIn(fresh, standIn, own);
        UserActionsAsked actions(fresh);
        EXPECT_EQ(SoftwareVersionCheck::Run(fresh).verdict, row.verdict);
        fresh.waitForTasks();
        const auto asked = actions.asked();
        EXPECT_EQ(std::count(asked.begin(), asked.end(), Zida::UserAction::SoftwareUpdateRequired) > 0,
                  row.updateAsked);

        Outcome seen;
        TaskDialog dialog(fresh, seen);
        VornTest::LogCapture log;
        EXPECT_EQ(dialog.CheckSoftwareVersion(nullptr), row.dialogsOpen);
        fresh.waitForTasks();
    }
}

TEST_F(TaskHelper, AfterANetworkErrorTheUserRetriesOrGivesUp)
{
    const std::string unreachable = "http://127.0.0.1:1/api2/";
    auto dialog = shownDialog();
    manager.setServiceURL(unreachable);
    MessageDialogAnswers retry([&](wxMessageDialog&) {
        // The network comes back while the box is open.
        manager.setServiceURL(standIn.baseURL());
        return wxID_OK;
    });
    EXPECT_TRUE(dialog->CheckSoftwareVersion(dialog.get()));
    ASSERT_EQ(retry.shown.size(), 1u);
    EXPECT_EQ(retry.okLabels[0], "Retry");
    EXPECT_EQ(retry.parents[0], dialog.get());
    EXPECT_NE(retry.shown[0].find("refused"), wxString::npos) << retry.shown[0];
}

TEST_F(TaskHelper, GivingUpAfterANetworkErrorFailsTheCheck)
{
    auto dialog = shownDialog();
    manager.setServiceURL("http://127.0.0.1:1/api2/");
    MessageDialogAnswers cancel([](wxMessageDialog&) { return wxID_CANCEL; });
    EXPECT_FALSE(dialog->CheckSoftwareVersion(dialog.get()));
    EXPECT_EQ(cancel.shown.size(), 1u);
}

// A service that gives no answer about this version. None of these is the
// service's verdict: the user is offered a retry with the error, and nothing
// asks for a newer version.
struct NoAnswer {
    const char* name;
    std::function<void(VornTest::ServiceStandIn&, ContentManager&)> make;
    const char* shown; // part of the retry box's text
};

void PrintTo(const NoAnswer& row, std::ostream* out)
{
    *out << row.name;
}

class VersionCheckWithoutAnAnswer : public TaskHelper, public ::testing::WithParamInterface<NoAnswer> {
protected:
    ~VersionCheckWithoutAnAnswer() override
    {
        standIn.releaseHeld();
        Zida::NetworkSettings::defaultSettings().setTimeout(usualTimeout);
    }

    const Poco::Timespan usualTimeout = Zida::NetworkSettings::defaultSettings().timeout;
};

TEST_P(VersionCheckWithoutAnAnswer, OffersARetryAndNoUpdate)
{
    GetParam().make(standIn, manager);
    auto dialog = shownDialog();
    UserActionsAsked actions(manager);
    MessageDialogAnswers cancel([](wxMessageDialog&) { return wxID_CANCEL; });
    VornTest::LogCapture log;
    EXPECT_FALSE(dialog->CheckSoftwareVersion(dialog.get()));
    ASSERT_EQ(cancel.shown.size(), 1u);
    EXPECT_EQ(cancel.okLabels[0], "Retry");
    EXPECT_NE(cancel.shown[0].find(GetParam().shown), wxString::npos) << cancel.shown[0];
    EXPECT_TRUE(log.errors().empty());
    EXPECT_EQ(manager.versionState(), ContentManager::VersionUnchecked);
    const auto asked = actions.asked();
    EXPECT_EQ(std::count(asked.begin(), asked.end(), Zida::UserAction::SoftwareUpdateRequired), 0);
}

VornTest::StandInReply cutShort(const std::string& body)
{
    VornTest::StandInReply reply = VornTest::standInReply(200, body);
    reply.announcedLength = 500;
    return reply;
}

INSTANTIATE_TEST_SUITE_P(Service, VersionCheckWithoutAnAnswer,
    ::testing::Values(
        NoAnswer{"refusing",
            [](VornTest::ServiceStandIn&, ContentManager& manager) {
                manager.setServiceURL("http://127.0.0.1:1/api2/");
            },
            "refused"},
        NoAnswer{"unavailable",
            [](VornTest::ServiceStandIn& standIn, ContentManager&) {
                standIn.failOperation("check_version",
                    VornTest::standInReply(503, "<html><body>Down</body></html>", "text/html"));
            },
            "Service Unavailable"},
        // What came of the reply reads as a whole one without a status.
        NoAnswer{"cut",
            [](VornTest::ServiceStandIn& standIn, ContentManager&) {
                standIn.failOperation("check_version", cutShort("{}"));
            },
            "ended early"},
        NoAnswer{"silent",
            [](VornTest::ServiceStandIn& standIn, ContentManager&) {
                standIn.holdOperation("check_version");
                Zida::NetworkSettings::defaultSettings().setTimeout(Poco::Timespan(0, 300 * 1000));
            },
            "Timeout"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TaskHelper, CapsLockWarnsOnlyWhileItIsOn)
{
    auto dialog = shownDialog();
    ASSERT_FALSE(wxGetKeyState(WXK_CAPITAL)) << "Caps Lock was on before the test";
    EXPECT_TRUE(dialog->CheckPasswordKeyboardInput(dialog.get()));

    // The real key, through the display's own input.
    wxUIActionSimulator keyboard;
    keyboard.Char(WXK_CAPITAL);
    ASSERT_TRUE(VornTest::waitUntil([] {
        wxTheApp->Yield(true);
        return wxGetKeyState(WXK_CAPITAL);
    }));
    EXPECT_FALSE(dialog->CheckPasswordKeyboardInput(dialog.get()));
    keyboard.Char(WXK_CAPITAL);
    ASSERT_TRUE(VornTest::waitUntil([] {
        wxTheApp->Yield(true);
        return !wxGetKeyState(WXK_CAPITAL);
    }));
}

} // namespace
