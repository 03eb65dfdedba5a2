/*
 * Drives the update checker through its statuses and checks what the user gets to see: the
 * description text, the progress dialog and the message boxes. Most tests set a status by hand, so
 * no network or worker is needed, and then let the event loop carry the change to the dialog. The
 * dialog answers through the checker, by setting its cancel request or by having a ready package
 * installed. Message boxes are caught by a recorder that has to exist before the call that would
 * show them. The suites share one fixture under several names.
 */
#include "SUProgressDialog.h"

#include "SoftwareUpdate/support/CheckerFixture.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

using SUTest::CheckerFixture;

namespace {

// The buffer from utf8_str is temporary, so the bytes are copied into a string before it goes
// away.
std::string text(const wxString& value)
{
    return std::string(value.utf8_str());
}

// Opens the protected controls of the dialog to the tests, so they read what is really displayed
// and not what the checker reports.
class InspectableDialog : public SUProgressDialog {
public:
    using SUProgressDialog::SUProgressDialog;
    std::string status() const { return text(m_statusText->GetLabel()); }
    int gauge() const { return m_progressGauge->GetValue(); }
    bool cancelEnabled() const { return m_cancelButton->IsEnabled(); }
    void clickCancel()
    {
        // The click is sent through the button's own handler and processed at once, so its effect
        // can be checked on the next line without pumping events.
        wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
        click.SetEventObject(m_cancelButton);
        m_cancelButton->GetEventHandler()->ProcessEvent(click);
    }
};

// Ends a modal run the test started when the condition never comes true.
void runModalUntilEnd(wxDialog& dialog, int& result, std::function<void()> whileOpen)
{
    // The step is queued before ShowModal because that call blocks; the modal event loop then runs
    // it. Queued afterwards, it would never get its turn and the dialog would stay open.
    wxTheApp->CallAfter(std::move(whileOpen));
    result = dialog.ShowModal();
}

} // namespace

using StatusDescription = CheckerFixture;

TEST_F(StatusDescription, DescribesEveryStatus)
{
    struct Case {
        SUUpdateChecker::UpdateStatus status;
        const char* statusText;
        int progress;
        const char* expected;
    };
    // A progress of -1 stands for no percentage. The percentage is also left out at 0, so 0 gives
    // "Downloading update" and 42 gives "Downloading update (42% complete)". A given text is
    // appended for Error, while LatestInstalled keeps its fixed wording whatever text comes with
    // it.
    const Case cases[] = {
        {SUUpdateChecker::Idle, "", -1, ""},
        {SUUpdateChecker::Checking, "", -1, "Checking for update..."},
        {SUUpdateChecker::Downloading, "", 0, "Downloading update"},
        {SUUpdateChecker::Downloading, "", 42, "Downloading update (42% complete)"},
        {SUUpdateChecker::Downloading, "", 100, "Downloading update (100% complete)"},
        {SUUpdateChecker::Verifying, "", -1, "Verifying update..."},
        {SUUpdateChecker::Error, "", -1, "Update Error"},
        {SUUpdateChecker::Error, "Could not rename update file", -1, "Update Error: Could not rename update file"},
        {SUUpdateChecker::Cancelled, "", -1, ""},
        {SUUpdateChecker::RestartToFinish, "", -1, "Restart to finish update"},
        {SUUpdateChecker::PreparingInstall, "", -1, "Preparing install..."},
        {SUUpdateChecker::InstallRequested, "", -1, ""},
        {SUUpdateChecker::Installing, "", -1, "Installing update..."},
        {SUUpdateChecker::Installed, "", -1, "Update installed"},
        {SUUpdateChecker::CheckSkipped, "", -1, ""},
        {SUUpdateChecker::LatestInstalled, "The latest version (2.0) is already installed.", -1,
         "Latest version is already installed"},
    };
    makeChecker();
    for (const Case& c : cases) {
        checker->SetStatus(c.status, c.statusText, c.progress);
        EXPECT_EQ(description(), c.expected) << "status " << c.status;
    }
}

using ProgressDialog = CheckerFixture;

TEST_F(ProgressDialog, FollowsTheCheckerAndCancelsADownload)
{
    makeChecker(true);
    // Created with new because the dialog destroys itself once the checker has been cancelled; on
    // the stack it would be deleted twice.
    auto* dialog = new InspectableDialog(nullptr, checker.get());
    dialog->Show();
    EXPECT_EQ(dialog->GetTitle(), "Software Update");
    EXPECT_EQ(dialog->status(), "");
    EXPECT_FALSE(dialog->cancelEnabled());

    checker->SetStatus(SUUpdateChecker::Downloading, wxEmptyString, 0);
    // A status change reaches the dialog as an event, so the controls lag behind the checker until
    // the loop has run.
    ASSERT_TRUE(SUTest::pumpUntil([&] { return dialog->cancelEnabled(); }));
    EXPECT_EQ(dialog->status(), "Downloading update");
    checker->SetStatus(SUUpdateChecker::Downloading, wxEmptyString, 42);
    ASSERT_TRUE(SUTest::pumpUntil([&] { return dialog->gauge() == 42; }));
    EXPECT_EQ(dialog->status(), "Downloading update (42% complete)");

    dialog->clickCancel();
    // Cancelling is a request: the click sets the flag and leaves the status alone. With no worker
    // to notice it, the test reports Cancelled itself further down.
    EXPECT_TRUE(checker->m_cancelRequested);
    EXPECT_TRUE(dialog->IsShown()) << "it closes when the checker has stopped";

    // The weak reference turns null when the window is deleted, which lets the test watch for the
    // end without touching a dangling pointer.
    const wxWeakRef<wxDialog> alive(dialog);
    checker->SetStatus(SUUpdateChecker::Cancelled, wxEmptyString, -1);
    EXPECT_TRUE(SUTest::pumpUntil([&] { return !alive; }));
}

TEST_F(ProgressDialog, ClosingTheWindowIsCancelWhileDownloadingAndRefusedOtherwise)
{
    makeChecker();
    checker->SetStatus(SUUpdateChecker::Checking, wxEmptyString, -1);
    auto* dialog = new InspectableDialog(nullptr, checker.get());
    dialog->Show();
    EXPECT_EQ(dialog->status(), "Checking for update...");
    // Close returns false when the window refuses. While checking, the dialog stays open, yet the
    // attempt already asks the checker to cancel.
    EXPECT_FALSE(dialog->Close(false)) << "vetoed";
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_TRUE(checker->m_cancelRequested);

    // Cleared so that the next expectation proves the close during the download set it again.
    checker->m_cancelRequested = false;
    checker->SetStatus(SUUpdateChecker::Downloading, wxEmptyString, 5);
    ASSERT_TRUE(SUTest::pumpUntil([&] { return dialog->cancelEnabled(); }));
    dialog->Close(false);
    EXPECT_TRUE(checker->m_cancelRequested);
    // Destroy puts off the deletion of a top-level window until idle time, so the idle call is
    // needed to remove the dialog while its checker still exists.
    dialog->Destroy();
    wxTheApp->ProcessIdle();
}

TEST_F(ProgressDialog, ModalRunEndsWithTheChecker)
{
    struct Case {
        SUUpdateChecker::UpdateStatus end;
        int result;
    };
    // An end without a usable result gives wxID_CANCEL, and an end with the latest or a new
    // version in place gives wxID_OK.
    for (const Case c : {Case{SUUpdateChecker::Error, wxID_CANCEL}, Case{SUUpdateChecker::Cancelled, wxID_CANCEL},
                         Case{SUUpdateChecker::LatestInstalled, wxID_OK}, Case{SUUpdateChecker::Installed, wxID_OK}}) {
        SUTest::DialogRecorder dialogs;
        makeChecker();
        checker->SetStatus(SUUpdateChecker::Checking, wxEmptyString, -1);
        // A local dialog is destroyed at the end of each turn, before the next turn replaces the
        // checker it points to.
        InspectableDialog dialog(nullptr, checker.get());
        int result = 0;
        runModalUntilEnd(dialog, result, [&] { checker->SetStatus(c.end, "why", -1); });
        EXPECT_EQ(result, c.result) << "status " << c.end;
        EXPECT_TRUE(dialogs.shown.empty()) << "the modal flow reports errors itself";
    }
}

TEST_F(ProgressDialog, AReadyPackageIsInstalledWhileTheDialogStaysOpen)
{
    makeChecker();
    checker->SetStatus(SUUpdateChecker::Checking, wxEmptyString, -1);
    InspectableDialog dialog(nullptr, checker.get());
    std::vector<std::string> texts;
    checker->Bind(wxEVT_SU_UPDATE_STATUS_CHANGED, [&](wxCommandEvent& event) {
        // Skip passes the event on; without it this observer would use it up and other handlers of
        // the same event would not be called.
        event.Skip();
        if (dialog.IsModal()) {
            texts.push_back(dialog.status());
        }
    });
    int result = 0;
    // RestartToFinish does not end the modal run. The package is installed and the application
    // relaunched first, and ShowModal returns on Installed.
    runModalUntilEnd(dialog, result, [&] { checker->SetStatus(SUUpdateChecker::RestartToFinish, wxEmptyString, -1); });
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(checker->GetStatus(), SUUpdateChecker::Installed);
    EXPECT_EQ(fake->installs().size(), 1u);
    EXPECT_EQ(fake->launches().size(), 1u);
    EXPECT_FALSE(texts.empty());
}

using UpdateDialogs = CheckerFixture;

TEST_F(UpdateDialogs, ConfirmationAsksToUpdateNow)
{
    makeChecker();
    for (const int answer : {wxID_OK, wxID_CANCEL}) {
        // The recorder answers each message box with the given button, so both outcomes run
        // without a user.
        SUTest::DialogRecorder dialogs(answer);
        EXPECT_EQ(checker->ShowUpdateConfirmation(nullptr), answer == wxID_OK);
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].message, "A software update is required to continue.\n\nDo you wish to update now?");
        EXPECT_EQ(dialogs.shown[0].caption, "Software Update");
        EXPECT_EQ(dialogs.shown[0].okLabel, "Update");
        // The mask picks out the three flags that matter, so further style bits do not fail the
        // test.
        EXPECT_EQ(dialogs.shown[0].style & (wxOK | wxCANCEL | wxICON_INFORMATION), wxOK | wxCANCEL | wxICON_INFORMATION);
    }
}

TEST_F(UpdateDialogs, StatusModalAnswersEndsAtOnce)
{
    struct Case {
        SUUpdateChecker::UpdateStatus status;
        bool result;
        std::size_t messageBoxes;
    };
    // These statuses are final before the call, so it returns without waiting. A skipped check
    // counts as success like an up-to-date version, and Error is the one case that shows a box.
    for (const Case c : {Case{SUUpdateChecker::LatestInstalled, true, 0}, Case{SUUpdateChecker::CheckSkipped, true, 0},
                         Case{SUUpdateChecker::Cancelled, false, 0}, Case{SUUpdateChecker::Error, false, 1}}) {
        SUTest::DialogRecorder dialogs;
        makeChecker();
        checker->SetStatus(c.status, "no connection", -1);
        EXPECT_EQ(checker->ShowUpdateStatusModal(nullptr, true), c.result) << "status " << c.status;
        // Asserted because the lines below index the first entry.
        ASSERT_EQ(dialogs.shown.size(), c.messageBoxes) << "status " << c.status;
        if (c.messageBoxes) {
            EXPECT_EQ(dialogs.shown[0].message, "Update Error: no connection");
            EXPECT_EQ(dialogs.shown[0].caption, "Software Update");
            EXPECT_TRUE(dialogs.shown[0].style & wxICON_ERROR);
        }
    }
}

TEST_F(UpdateDialogs, DeclinedConfirmationInstallsNothing)
{
    makeChecker();
    checker->SetStatus(SUUpdateChecker::RestartToFinish, wxEmptyString, -1);
    SUTest::DialogRecorder declined(wxID_CANCEL);
    EXPECT_FALSE(checker->ShowUpdateStatusModal(nullptr, true));
    EXPECT_EQ(declined.shown.size(), 1u);
    // The status stays ready after a refusal, so the same package can still be offered again.
    EXPECT_EQ(checker->GetStatus(), SUUpdateChecker::RestartToFinish);
    EXPECT_EQ(checker->GetThread(), nullptr);
}

TEST_F(UpdateDialogs, AReadyPackageStartsTheInstallationAndReturns)
{
    makeChecker();
    checker->SetStatus(SUUpdateChecker::RestartToFinish, wxEmptyString, -1);
    SUTest::DialogRecorder accepted(wxID_OK);
    // The result is false although the user agreed, the same as after a refusal. A caller can't
    // tell the two apart by it; the installation goes on in a worker after the return.
    EXPECT_FALSE(checker->ShowUpdateStatusModal(nullptr, true));
    EXPECT_EQ(accepted.shown.size(), 1u);
    ASSERT_TRUE(reach(SUUpdateChecker::Installed));
    EXPECT_EQ(fake->installs().size(), 1u);
}

TEST_F(UpdateDialogs, InteractiveUpdateRunsToTheRelaunchAndClosesTheParent)
{
    SUTest::DialogRecorder dialogs;
    makeChecker();
    serveSigned();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "main window");
    int closeRequests = 0;
    frame->Bind(wxEVT_CLOSE_WINDOW, [&](wxCloseEvent& event) {
        ++closeRequests;
        // The veto keeps the frame alive, so the request is counted and the test destroys the
        // window itself.
        event.Veto();
    });
    checker->Check(true, wxEmptyString);
    // With false no confirmation is asked. The call stays in its modal run through check,
    // download, installation and relaunch, and asks the parent to close once.
    EXPECT_FALSE(checker->ShowUpdateStatusModal(frame, false));
    EXPECT_EQ(checker->GetStatus(), SUUpdateChecker::Installed) << description();
    EXPECT_EQ(closeRequests, 1);
    EXPECT_TRUE(dialogs.shown.empty());
    ASSERT_EQ(fake->installs().size(), 1u);
    // The command is the program, its option and then the package, so index 2 is the path.
    EXPECT_EQ(fake->installs()[0][2], text(checker->GetPackagePath()));
    EXPECT_EQ(fake->launches().size(), 1u);
    frame->Destroy();
    wxTheApp->ProcessIdle();
}
