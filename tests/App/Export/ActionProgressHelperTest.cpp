/*
 * Runs scripted exports through ActionProgressHelper and checks what the dialog, the parent
 * window, the dock and the log show at each stage. A test fills in a Script, start() hands it to a
 * ScriptedAction, and the worker waits in DoAction() until the test allows its steps and releases
 * its end. Meanwhile the main thread pumps queued events and reads what the action noted in the
 * same Script. The action deletes itself, so the destroyed flag, not the action pointer, tells
 * when a run is over. What the worker reads from plain fields must be set before start().
 */
#include "Export/ActionProgressHelper.h"

#include "Layouts/ExportProgDialog.h"
#include "LogCapture.h"
#include "Platform/LauncherProgress.h"
#include "Components/TaskbarHelper_Linux.h"
#include "support/Polling.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Handles queued events on this (the main) thread until the condition holds.
bool pumpUntil(const std::function<bool()>& condition)
{
    // The worker's reports take effect only when the main thread handles its queue, so waiting
    // without ProcessPendingEvents() would never see them.
    return VornTest::waitUntil([&] {
        wxTheApp->ProcessPendingEvents();
        return condition();
    });
}

// How the scripted work ends after its progress steps.
enum class Ending { Succeed, Fail, Throw, AwaitCancel };

// What the test sets up for an action and what it observes of it. It
// outlives the action, which deletes itself.
struct Script {
    std::vector<int> steps;            // reported in order, each once allowed
    // Atomic, like the other fields that one thread writes while the other may be reading them.
    // The steps, the ending and the failure text are plain because they are set before the worker
    // starts.
    std::atomic<int> allowedSteps{0};  // how many steps the work may report
    std::atomic<bool> released{false}; // lets the work end after its steps
    Ending ending = Ending::Succeed;
    std::string failure;
    int lateStep = -1;                 // reported after the cancel was seen

    bool createFails = false;
    bool runFails = false;
    int answer = wxNO;  // to the cancel question
    bool workEndsWhileAsked = false;  // the work ends while the question is open

    // Observations.
    std::atomic<bool> workRan{false};
    std::atomic<bool> workOnMainThread{false};
    std::atomic<bool> cancelSeen{false};
    int questions = 0;
    bool questionClosedByTheEnd = false;
    bool aliveWhenAnswered = false;
    int results = 0;
    bool resultOnMainThread = false;
    // Starts at a value no gauge can have, so a result that was never shown cannot pass for a full
    // gauge. The next field starts as true for the same reason, as the tests expect false.
    int gaugeAtResult = -1;
    bool dialogShownAtResult = true;
    bool parentShownAtResult = false;
    std::vector<double> dock;  // fractions shown over the icon
    bool destroyed = false;
};

class FakeLauncher : public Platform::LauncherProgress {
public:
    // Keeps a reference to the script's list, so the recorded fractions remain readable after the
    // action and its launcher are gone.
    explicit FakeLauncher(std::vector<double>& dock) : _dock(dock) {}
    void setProgress(double fraction) override { _dock.push_back(fraction); }
    void setState(int) override {}

private:
    std::vector<double>& _dock;
};

class ScriptedAction : public ActionProgressHelper {
public:
    ScriptedAction(wxWindow* parent, Script& script) : ActionProgressHelper(parent), _script(script)
    {
        m_title = "Export";
        m_message = "Exporting item...";
    }
    // The tests learn from this flag that the action has deleted itself. From then on they must
    // not use their pointer to it.
    ~ScriptedAction() override { _script.destroyed = true; }

    ExportProgDialog* dialog() const { return m_progressDialog; }
    bool cancelled() const { return m_cancelled; }

protected:
    // The scripted work, run on the worker thread. It reports its steps one at a time as the test
    // allows them, then ends in the way the script asks for.
    void DoAction() override
    {
        _script.workRan = true;
        _script.workOnMainThread = wxThread::IsMain();
        for (size_t i = 0; i < _script.steps.size(); ++i) {
            // Step i may go once more than i steps are allowed: with allowedSteps at 1, step 0 is
            // reported and step 1 waits.
            waitFor([&] { return _script.allowedSteps > int(i); });
            SendProgress(_script.steps[i]);
        }
        switch (_script.ending) {
        case Ending::Succeed:
            waitFor([&] { return _script.released.load(); });
            break;
        case Ending::Fail:
            waitFor([&] { return _script.released.load(); });
            m_errorText = wxString::FromUTF8(_script.failure);
            break;
        case Ending::Throw:
            // Does not wait for the release: the exception leaves DoAction() right after the
            // steps, and the helper has to turn it into an error message.
            throw std::runtime_error("disk on fire");
        case Ending::AwaitCancel:
            waitFor([&] { return m_cancelled.load(); });
            // Set before the late report, so a test that needs both must wait for the flag and for
            // the gauge.
            _script.cancelSeen = true;
            if (_script.lateStep >= 0)
                SendProgress(_script.lateStep);
            waitFor([&] { return _script.released.load(); });
            // The error text is set although the run was cancelled. The tests then expect an empty
            // log, which shows that a cancelled run does not report it.
            m_errorText = "left behind by a cancelled run";
            break;
        }
    }

    void ShowResult() override
    {
        // Everything is noted at the moment of the call, since the dialog and the action do not
        // outlast the run. Counting the calls would also reveal a result shown twice.
        ++_script.results;
        _script.resultOnMainThread = wxThread::IsMain();
        _script.gaugeAtResult = m_progressDialog->m_progressGauge->GetValue();
        _script.dialogShownAtResult = m_progressDialog->IsShown();
        _script.parentShownAtResult = m_parent->IsShown();
    }

    wxThreadError CreateWorker() override
    {
        // Returns the error without calling the base class, so no worker is made at all.
        // RunWorker() below fails one stage later, when the worker exists but has not begun.
        return _script.createFails ? wxTHREAD_NO_RESOURCE : ActionProgressHelper::CreateWorker();
    }

    wxThreadError RunWorker(wxThread& worker) override
    {
        return _script.runFails ? wxTHREAD_MISC_ERROR : ActionProgressHelper::RunWorker(worker);
    }

    // Takes the place of the question box. It counts the question and returns the scripted answer,
    // and it can let the work end while the question is still open.
    int AskToCancel() override
    {
        ++_script.questions;
        if (_script.workEndsWhileAsked) {
            // The question's own loop runs while the work ends.
            _script.released = true;
            // Pumps events as a modal box's loop would, so the end of the work is handled inside
            // this call. The wait is over when the helper closes the question or, wrongly, is
            // destroyed beneath it.
            pumpUntil([&] { return _script.questionClosedByTheEnd || _script.destroyed; });
            _script.aliveWhenAnswered = !_script.destroyed;
        }
        return _script.answer;
    }

    void CloseCancelQuestion() override { _script.questionClosedByTheEnd = true; }

    TaskbarHelperBase* CreateTaskbarHelper(wxTopLevelWindow* window) override
    {
        std::vector<double>& dock = _script.dock;
        // The factory captures the list and not the action, so a launcher can be made without
        // reaching back into the action.
        return new TaskbarHelper_Linux(window, [&dock] { return std::make_unique<FakeLauncher>(dock); });
    }

private:
    template <class Condition>
    void waitFor(Condition condition)
    {
        // Bounded, so that a failed test cannot leave the worker hanging.
        VornTest::waitUntil(condition, 120);
    }

    Script& _script;
};

// Top-level windows on screen other than the given one.
int otherShownWindows(wxWindow* except)
{
    int shown = 0;
    for (wxWindow* window : wxTopLevelWindows) {
        // Destroy() only schedules a top-level window for deletion, so it can stay in the list for
        // a while. Such a window does not count as left behind.
        if (window != except && window->IsShown() && !wxTheApp->IsScheduledForDestruction(window))
            ++shown;
    }
    return shown;
}

class ActionProgressTest : public ::testing::Test {
protected:
    ActionProgressTest() : parent(new wxFrame(nullptr, wxID_ANY, "Library")) { parent->Show(); }

    // Ends a run that the test left going. The worker uses the script, which is a member of this
    // fixture, so the fixture may not go before the action has.
    ~ActionProgressTest() override
    {
        // A failed test must not leave a worker waiting on the script.
        script.allowedSteps = int(script.steps.size());
        script.released = true;
        if (action && !script.destroyed) {
            // With AwaitCancel the release alone is not enough, because the work first waits for
            // the cancel flag. Answering yes to a cancel sets it.
            if (!action->cancelled() && script.ending == Ending::AwaitCancel) {
                script.answer = wxYES;
                clickCancel();
            }
            pumpUntil([&] { return script.destroyed; });
        }
        // Null when the test has deleted the parent itself.
        if (parent)
            parent->Destroy();
    }

    // Creates and starts the action; keeps a pointer only while it lives.
    bool start()
    {
        // Stored before StartAction(), as the fixture needs the pointer for the rest of the run.
        // If the start fails, the action has already deleted itself, and the pointer is cleared so
        // that nothing uses it.
        action = new ScriptedAction(parent, script);
        const bool started = action->StartAction();
        if (!started)
            action = nullptr;
        return started;
    }

    void allowStep() { ++script.allowedSteps; }

    // Calls the button's handler directly. The question is asked and answered inside this call, so
    // its outcome can be checked as soon as it returns.
    void clickCancel()
    {
        wxButton* button = action->dialog()->m_cancelButton;
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    }

    // What the dialog shows between a confirmed cancel and the end of the work: the title without
    // a percentage, the new message, no more cancelling, and the window still open.
    void expectCancellingState()
    {
        ExportProgDialog* dialog = action->dialog();
        EXPECT_TRUE(action->cancelled());
        EXPECT_EQ(dialog->GetTitle(), "Export");
        EXPECT_EQ(dialog->m_messageText->GetLabel(), "Canceling...");
        EXPECT_FALSE(dialog->m_cancelButton->IsEnabled());
        EXPECT_FALSE(dialog->m_stateBitmap->IsShown());
        EXPECT_TRUE(dialog->IsShown());
    }

    // Lets a cancelled work end and waits until the action is gone. The log capture has to be made
    // before the start, so that it covers the whole run.
    void finishAndExpectNothingShown(const VornTest::LogCapture& log)
    {
        script.released = true;
        ASSERT_TRUE(pumpUntil([&] { return script.destroyed; }));
        action = nullptr;
        EXPECT_EQ(script.results, 0);
        EXPECT_TRUE(log.errors().empty());
        EXPECT_TRUE(parent->IsShown());
    }

    wxFrame* parent;
    Script script;
    ScriptedAction* action = nullptr;
};

TEST_F(ActionProgressTest, ProgressOfTheWorkerReachesTheDialogAndTheDock)
{
    script.steps = {0, 50, 100};
    ASSERT_TRUE(start());
    ExportProgDialog* dialog = action->dialog();
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_FALSE(parent->IsShown());
    EXPECT_EQ(dialog->GetTitle(), "Export");
    EXPECT_EQ(dialog->m_messageText->GetLabel(), "Exporting item...");
    EXPECT_TRUE(dialog->m_cancelButton->IsEnabled());

    // Allows one step at a time and waits for its title, so that a later step cannot overwrite an
    // earlier one unseen. For 50 the title is "50% Export", the gauge 50 and the dock fraction
    // 0.5.
    for (int percent : script.steps) {
        allowStep();
        const wxString title = wxString::Format("%d%% Export", percent);
        ASSERT_TRUE(pumpUntil([&] { return dialog->GetTitle() == title; })) << title;
        EXPECT_EQ(dialog->m_progressGauge->GetValue(), percent);
        ASSERT_FALSE(script.dock.empty());
        EXPECT_DOUBLE_EQ(script.dock.back(), percent / 100.0);
    }
    EXPECT_TRUE(script.workRan);
    EXPECT_FALSE(script.workOnMainThread);
}

TEST_F(ActionProgressTest, ANormalRunShowsItsResultOnTheMainThreadAndEnds)
{
    script.steps = {30};
    ASSERT_TRUE(start());
    allowStep();
    script.released = true;
    ASSERT_TRUE(pumpUntil([&] { return script.destroyed; }));
    action = nullptr;

    EXPECT_EQ(script.results, 1);
    EXPECT_TRUE(script.resultOnMainThread);
    // The work reported no more than 30, so the helper itself fills the gauge before it shows the
    // result. The dock ends at 1.0 in the same way.
    EXPECT_EQ(script.gaugeAtResult, 100);
    // By the time the result is shown, the dialog has made way for the parent window again.
    EXPECT_FALSE(script.dialogShownAtResult);
    EXPECT_TRUE(script.parentShownAtResult);
    ASSERT_FALSE(script.dock.empty());
    EXPECT_DOUBLE_EQ(script.dock.back(), 1.0);
    EXPECT_EQ(otherShownWindows(parent), 0);
}

TEST_F(ActionProgressTest, AnOwnersFinishedHandlerRunsFirstWhileTheHelperLives)
{
    ASSERT_TRUE(start());
    bool helperAliveInOwnerHandler = false;
    // Handlers bound later run first, so this one comes before the helper's own. Without Skip()
    // the helper would not see its finished event, and the wait below would time out.
    action->Bind(wxEVT_COMMAND_ACTION_FINISHED, [&](wxThreadEvent& event) {
        helperAliveInOwnerHandler = !script.destroyed;
        event.Skip();
    });
    script.released = true;
    ASSERT_TRUE(pumpUntil([&] { return script.destroyed; }));
    action = nullptr;
    EXPECT_TRUE(helperAliveInOwnerHandler);
    EXPECT_EQ(script.results, 1);
}

TEST_F(ActionProgressTest, AnsweringNoToCancelChangesNothing)
{
    script.steps = {40};
    ASSERT_TRUE(start());
    allowStep();
    ExportProgDialog* dialog = action->dialog();
    // Waits for a visible percentage first, so that the checks after the declined question have a
    // state which could have changed.
    ASSERT_TRUE(pumpUntil([&] { return dialog->GetTitle() == "40% Export"; }));

    script.answer = wxNO;
    clickCancel();
    EXPECT_EQ(script.questions, 1);
    EXPECT_FALSE(action->cancelled());
    EXPECT_EQ(dialog->GetTitle(), "40% Export");
    EXPECT_EQ(dialog->m_messageText->GetLabel(), "Exporting item...");
    EXPECT_TRUE(dialog->m_cancelButton->IsEnabled());

    script.released = true;
    ASSERT_TRUE(pumpUntil([&] { return script.destroyed; }));
    action = nullptr;
    EXPECT_EQ(script.results, 1);
}

TEST_F(ActionProgressTest, ACancelledRunStaysCancellingThroughLateProgressAndShowsNothing)
{
    VornTest::LogCapture log;
    script.steps = {20};
    script.ending = Ending::AwaitCancel;
    script.lateStep = 70;
    ASSERT_TRUE(start());
    allowStep();
    ExportProgDialog* dialog = action->dialog();
    ASSERT_TRUE(pumpUntil([&] { return dialog->GetTitle() == "20% Export"; }));

    script.answer = wxYES;
    clickCancel();
    // The question has been answered when clickCancel() returns, so the cancelling state must be
    // there at once, before the work has noticed anything.
    EXPECT_EQ(script.questions, 1);
    expectCancellingState();

    // The work notices the cancel and still reports once before it ends.
    ASSERT_TRUE(pumpUntil([&] { return script.cancelSeen && dialog->m_progressGauge->GetValue() == 70; }));
    // The late report moves the gauge to 70, but the title stays "Export" and does not turn into
    // "70% Export".
    expectCancellingState();
    EXPECT_FALSE(parent->IsShown());

    finishAndExpectNothingShown(log);
}

TEST_F(ActionProgressTest, AParentThatGoesFirstCancelsTheRunWhichEndsWithoutTouchingIt)
{
    VornTest::LogCapture log;
    script.ending = Ending::AwaitCancel;
    ASSERT_TRUE(start());

    // The owner's window goes while the work runs, as at a quit.
    delete parent;
    // Keeps the fixture's destructor from destroying the parent again.
    parent = nullptr;
    // Checked without pumping: the parent's deletion itself cancels the run, and no question has
    // to be answered for it.
    expectCancellingState();
    ASSERT_TRUE(pumpUntil([&] { return script.cancelSeen.load(); }));

    script.released = true;
    ASSERT_TRUE(pumpUntil([&] { return script.destroyed; }));
    action = nullptr;
    EXPECT_EQ(script.results, 0);
    EXPECT_TRUE(log.errors().empty());
}

TEST_F(ActionProgressTest, AWorkEndingWhileTheCancelQuestionIsOpenClosesItAndEndsAfterIt)
{
    VornTest::LogCapture log;
    script.workEndsWhileAsked = true;
    script.answer = wxYES;  // too late: the work has ended
    ASSERT_TRUE(start());
    // Returns only after the work has ended and the question has its answer, because AskToCancel()
    // pumps events until then.
    clickCancel();

    EXPECT_EQ(script.questions, 1);
    EXPECT_TRUE(script.questionClosedByTheEnd) << "the end closes the open question";
    EXPECT_TRUE(script.aliveWhenAnswered) << "the helper waits for its question's answer";
    ASSERT_TRUE(pumpUntil([&] { return script.destroyed; }));
    action = nullptr;
    // The yes came after the end of the work, so the run counts as completed and not as cancelled.
    EXPECT_EQ(script.results, 1) << "the run ended whole: its result shows, after the question";
    EXPECT_TRUE(parent->IsShown());
    EXPECT_TRUE(log.errors().empty());
}

TEST_F(ActionProgressTest, ClosingTheDialogAndConfirmingKeepsItOpenUntilTheWorkEnds)
{
    VornTest::LogCapture log;
    script.ending = Ending::AwaitCancel;
    ASSERT_TRUE(start());

    script.answer = wxYES;
    // Close() returns false because the dialog refuses to close. The run still needs it until the
    // work has ended, even though the cancel was confirmed.
    EXPECT_FALSE(action->dialog()->Close());
    EXPECT_EQ(script.questions, 1);
    expectCancellingState();
    ASSERT_TRUE(pumpUntil([&] { return script.cancelSeen.load(); }));

    finishAndExpectNothingShown(log);
}

// The run is still going when the checks are done, and the fixture's destructor releases it and
// waits for its end.
TEST_F(ActionProgressTest, ClosingTheDialogAndDecliningAsksOnceAndChangesNothing)
{
    ASSERT_TRUE(start());
    script.answer = wxNO;
    EXPECT_FALSE(action->dialog()->Close());
    EXPECT_EQ(script.questions, 1);
    EXPECT_FALSE(action->cancelled());
    EXPECT_TRUE(action->dialog()->IsShown());
    EXPECT_TRUE(action->dialog()->m_cancelButton->IsEnabled());
}

struct FailureCase {
    const char* name;
    Ending ending;
    // The text the work leaves behind, and below it the text expected in the log. They differ for
    // the exception, where the helper supplies its own message.
    std::string failure;
    std::string shown;
};

void PrintTo(const FailureCase& failure, std::ostream* out)
{
    *out << failure.name;
}

class ActionFailureTest : public ActionProgressTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ActionFailureTest, AFailedRunLogsItsErrorUnchangedInsteadOfTheResult)
{
    VornTest::LogCapture log;
    script.ending = GetParam().ending;
    script.failure = GetParam().failure;
    ASSERT_TRUE(start());
    // Needed where the failure is a stored text, since that ending waits for the release. The
    // throwing one does not look at it.
    script.released = true;
    ASSERT_TRUE(pumpUntil([&] { return script.destroyed; }));
    action = nullptr;

    // Compares the whole list, so the error must be logged exactly once and nothing else beside
    // it.
    EXPECT_EQ(log.errors(), std::vector<std::string>{GetParam().shown});
    EXPECT_EQ(script.results, 0);
    EXPECT_TRUE(parent->IsShown());
}

// The percent signs check that the text is not used as a format string: %s must not be replaced,
// and %% must not shrink to a single sign.
INSTANTIATE_TEST_SUITE_P(
    Failures, ActionFailureTest,
    ::testing::Values(FailureCase{"StoredText", Ending::Fail, "Disk full", "Disk full"},
                      FailureCase{"PercentSigns", Ending::Fail, "50% of %s done, 100%% failed",
                                  "50% of %s done, 100%% failed"},
                      FailureCase{"Exception", Ending::Throw, "", "Unknown error during export"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// A worker that cannot be made, or that is made but will not run: the
// helper deletes itself, whatever step failed, so that no owner keeps it,
// and leaves nothing shown behind.
struct WorkerStartCase {
    const char* name;
    bool createFails;
    bool runFails;
};

class WorkerStartTest : public ActionProgressTest, public ::testing::WithParamInterface<WorkerStartCase> {};

TEST_P(WorkerStartTest, AWorkerThatDoesNotStartLeavesNothingBehind)
{
    script.createFails = GetParam().createFails;
    script.runFails = GetParam().runFails;
    // Counted before the start, as windows from elsewhere may be on screen. Only the difference
    // tells whether the failed start left its dialog behind.
    const int shownBefore = otherShownWindows(parent);
    EXPECT_FALSE(start());
    // No events are pumped before this check, so the action must already have deleted itself when
    // StartAction() returns.
    EXPECT_TRUE(script.destroyed);
    EXPECT_TRUE(parent->IsShown());
    EXPECT_EQ(otherShownWindows(parent), shownBefore);
    EXPECT_FALSE(script.workRan);
}

// The two cases fail at different stages: in the first no worker exists, in the second a worker
// was made and has to be cleared away as well.
INSTANTIATE_TEST_SUITE_P(
    Workers, WorkerStartTest,
    ::testing::Values(WorkerStartCase{"CannotBeCreated", true, false}, WorkerStartCase{"WillNotRun", false, true}),
    [](const ::testing::TestParamInfo<WorkerStartCase>& info) { return std::string(info.param.name); });

} // namespace
