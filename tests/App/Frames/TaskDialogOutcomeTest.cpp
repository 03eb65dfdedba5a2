// The task dialogs (sign-in, redeem code, sending a server-described form)
// against the service stand-in, each through the same answers of the
// service: accepted, refused, a service error, a time-out, and Cancel while
// the task runs.

#include "AccountDialogFixture.h"

#include "Frames/VPRedeemCodeDialog.h"
#include "Frames/VPSignInDialog.h"
#include "Frames/VPWebDialog.h"

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

using VornTest::MessageBoxAnswers;
using VornTest::ModalScript;
using VornTest::click;

enum class Answer { Accepted, Refused, ServiceError, TimeOut, CancelledDuringTask };

// One of the alike dialogs: how to make it, fill it and what it shows.
struct TaskDialogKind {
    const char* name;
    std::function<void(VornTest::AccountDialogFixture&)> before;
    std::function<std::unique_ptr<wxDialog>(Zida::ContentManager&)> make;
    // True once the dialog takes input (a form must have arrived first).
    std::function<bool(wxDialog&)> ready;
    // Fills in what the service accepts or, with accepted false, refuses.
    std::function<void(wxDialog&, bool accepted)> fill;
    std::function<wxButton*(wxDialog&)> ok;
    // The stand-in's operation (or path) that fails for a service error.
    std::string operation;
    // The message boxes after an accepted answer, and the refusal's text.
    std::vector<wxString> acceptedMessages;
    wxString refusal;
};

class TaskDialogOutcome : public VornTest::AccountDialogFixture,
                          public ::testing::WithParamInterface<std::tuple<int, Answer>> {
};

const std::vector<TaskDialogKind>& kinds()
{
    static const std::vector<TaskDialogKind> all = {
        {"sign-in", [](VornTest::AccountDialogFixture&) {},
         [](Zida::ContentManager& m) { return std::make_unique<VPSignInDialog>(nullptr, m); },
         [](wxDialog&) { return true; },
         [](wxDialog& d, bool accepted) {
             auto& signIn = static_cast<VPSignInDialog&>(d);
             signIn.m_emailTextCtrl->SetValue("reader@example.com");
             signIn.m_passwordTextCtrl->SetValue(accepted ? "correct horse" : "wrong horse");
         },
         [](wxDialog& d) { return static_cast<VPSignInDialog&>(d).m_sdbSizerOK; }, "/Token", {},
         "The user name or password is incorrect."},
        // Signed in: a refused code is about the code, and the service says why.
        {"redeem", [](VornTest::AccountDialogFixture& f) { f.signIn(); },
         [](Zida::ContentManager& m) { return std::make_unique<VPRedeemCodeDialog>(nullptr, m); },
         [](wxDialog&) { return true; },
         [](wxDialog& d, bool accepted) {
             static_cast<VPRedeemCodeDialog&>(d).SetCode(accepted ? "GIFT42" : "NOSUCH");
         },
         [](wxDialog& d) { return static_cast<VPRedeemCodeDialog&>(d).m_sdbSizerOK; }, "redeem_code",
         {"The code was successfully redeemed"}, "This code is not valid."},
        {"form", [](VornTest::AccountDialogFixture&) {},
         [](Zida::ContentManager& m) {
             auto form = std::make_unique<VPWebDialog>(nullptr, m);
             form->loadDialog("Register");
             return form;
         },
         [](wxDialog& d) { return static_cast<VPWebDialog&>(d).m_sdbSizerOK->IsEnabled(); },
         [](wxDialog& d, bool) {
             static_cast<VPWebDialog&>(d).m_contentPanel->FindWindow("text")->SetLabel("new@example.com");
         },
         [](wxDialog& d) { return static_cast<VPWebDialog&>(d).m_sdbSizerOK; }, "dialog",
         {"Welcome aboard."}, "That address is taken."},
    };
    return all;
}

TEST_P(TaskDialogOutcome, EndsAsTheServiceAnswersAndStaysResponsive)
{
    const TaskDialogKind& kind = kinds()[static_cast<size_t>(std::get<0>(GetParam()))];
    const Answer answer = std::get<1>(GetParam());
    SCOPED_TRACE(kind.name);
    standIn.editAccount([](VornTest::ServiceAccount& account) {
        account.redeemCodes["GIFT42"] = "Your code was redeemed.";
        account.dialogAnswers["Register"] = "Welcome aboard.";
        Poco::JSON::Array::Ptr fields = new Poco::JSON::Array;
        Poco::JSON::Object::Ptr email = new Poco::JSON::Object;
        for (const auto& [key, value] : {std::pair<const char*, const char*>{"ID", "email"}, {"Type", "EMail"},
                                         {"Name", "E-mail"}, {"Description", ""}, {"Values", ""}})
            email->set(key, std::string(value));
        fields->add(email);
        Poco::JSON::Object::Ptr form = new Poco::JSON::Object;
        form->set("title", std::string("Create an account"));
        form->set("iconURL", std::string());
        form->set("buttonText", std::string("Register"));
        form->set("fieldItems", fields);
        account.dialogs["Register"] = form;
    });
    kind.before(*this);
    std::unique_ptr<wxDialog> dialog = kind.make(manager);
    MessageBoxAnswers boxes;
    ModalScript script;
    bool inputOffWhileRunning = false;
    script.then("ready", [&] { return dialog->IsModal() && kind.ready(*dialog); },
                [&] {
                    kind.fill(*dialog, answer != Answer::Refused);
                    if (answer == Answer::ServiceError)
                        standIn.failOperation(kind.operation,
                                              kind.operation == "/Token" || kind.operation == "dialog"
                                                  ? VornTest::standInReply(503, "<html>busy</html>", "text/html")
                                                  : VornTest::ServiceStandIn::serviceError(500, "Service down"));
                    if (kind.operation == "dialog" && answer == Answer::Refused)
                        standIn.failOperation("dialog",
                                              VornTest::ServiceStandIn::serviceError(
                                                  500, "An error has occurred. ---> That address is taken."));
                    if (answer == Answer::TimeOut)
                        makeServiceTimeOut();
                    if (answer == Answer::CancelledDuringTask)
                        standIn.setDelay(Poco::Timespan(0, 500 * 1000));
                    click(kind.ok(*dialog));
                    inputOffWhileRunning = !kind.ok(*dialog)->IsEnabled();
                });
    if (answer == Answer::CancelledDuringTask) {
        script.then("cancel", [&] {
            click(static_cast<wxButton*>(dialog->FindWindow(wxID_CANCEL)));
            // The request under way still takes its time; later ones need not.
            standIn.setDelay(Poco::Timespan());
        });
    } else if (answer != Answer::Accepted) {
        // The failure is shown; the dialog is usable again; the user gives up.
        script.then("failure shown", [&] { return !boxes.shown.empty(); },
                    [&] {
                        EXPECT_TRUE(kind.ok(*dialog)->IsEnabled());
                        EXPECT_TRUE(dialog->IsModal());
                        click(static_cast<wxButton*>(dialog->FindWindow(wxID_CANCEL)));
                    });
    }
    script.start();
    const int result = dialog->ShowModal();
    EXPECT_TRUE(script.finished()) << "stalled at " << script.stalledAt();
    EXPECT_TRUE(inputOffWhileRunning);

    switch (answer) {
    case Answer::Accepted:
        EXPECT_EQ(wxID_OK, result);
        EXPECT_EQ(kind.acceptedMessages, boxes.messages());
        break;
    case Answer::Refused:
        EXPECT_EQ(wxID_CANCEL, result);
        ASSERT_EQ(1u, boxes.shown.size());
        EXPECT_EQ(kind.refusal, boxes.shown[0].message);
        EXPECT_EQ("Error", boxes.shown[0].caption);
        break;
    case Answer::ServiceError:
    case Answer::TimeOut:
        EXPECT_EQ(wxID_CANCEL, result);
        ASSERT_EQ(1u, boxes.shown.size());
        EXPECT_EQ("Error", boxes.shown[0].caption);
        EXPECT_NE(kind.refusal, boxes.shown[0].message);
        if (answer == Answer::TimeOut)
            EXPECT_EQ("The service could not be reached or did not answer in time.", boxes.shown[0].message);
        else
            EXPECT_FALSE(boxes.shown[0].message.empty());
        break;
    case Answer::CancelledDuringTask:
        EXPECT_EQ(wxID_CANCEL, result);
        // The task ends later; its result reaches no dialog.
        settle();
        dialog.reset();
        settle();
        EXPECT_TRUE(boxes.shown.empty()) << boxes.shown[0].message;
        break;
    }
}

// The first version check of a run waits for the service before the dialog
// opens. Meanwhile the event loop runs on (a timer fires while the service
// holds its answer), the windows take no input, so no second command can
// start, and the dialog opens once the answer is in.
class SlowVersionCheck : public VornTest::AccountDialogFixture, public ::testing::WithParamInterface<int> {
};

// Notes the windows' state the first time it fires while the service holds
// the version's answer, then lets the answer go.
class WhileTheServiceHolds : public wxTimer {
public:
    WhileTheServiceHolds(VornTest::ServiceStandIn& standIn, wxDialog& dialog, wxWindow& library)
        : standIn(standIn), dialog(dialog), library(library)
    {
        Start(10);
    }

    void Notify() override
    {
        if (standIn.heldReplies() == 0)
            return;
        Stop();
        fired = true;
        dialogShown = dialog.IsShown();
        libraryEnabled = library.IsEnabled();
        standIn.releaseHeld();
    }

    bool fired = false;
    bool dialogShown = true;
    bool libraryEnabled = true;

private:
    VornTest::ServiceStandIn& standIn;
    wxDialog& dialog;
    wxWindow& library;
};

TEST_P(SlowVersionCheck, KeepsTheEventLoopRunningAndThenOpensTheDialog)
{
    const TaskDialogKind& kind = kinds()[static_cast<size_t>(GetParam())];
    SCOPED_TRACE(kind.name);
    wxFrame library(nullptr, wxID_ANY, "Library");
    library.Show();
    std::unique_ptr<wxDialog> dialog = kind.make(manager);
    standIn.holdOperation("check_version");

    WhileTheServiceHolds probe(standIn, *dialog, library);
    ModalScript script;
    script.then("dialog open", [&] { return dialog->IsModal(); },
                [&] { click(static_cast<wxButton*>(dialog->FindWindow(wxID_CANCEL))); });
    script.start();
    EXPECT_EQ(wxID_CANCEL, dialog->ShowModal());
    EXPECT_TRUE(script.finished()) << "stalled at " << script.stalledAt();
    EXPECT_TRUE(probe.fired);
    EXPECT_FALSE(probe.dialogShown);
    EXPECT_FALSE(probe.libraryEnabled);
    EXPECT_TRUE(library.IsEnabled());
    int asked = 0;
    for (const VornTest::StandInRequest& request : standIn.requests())
        asked += request.path == "/api2/check_version.json" ? 1 : 0;
    EXPECT_EQ(1, asked);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, SlowVersionCheck, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 0 ? std::string("SignIn") : std::string("Redeem");
                         });

std::string caseName(const ::testing::TestParamInfo<std::tuple<int, Answer>>& info)
{
    static const char* const answers[] = {"Accepted", "Refused", "ServiceError", "TimeOut", "CancelledDuringTask"};
    std::string kind = kinds()[static_cast<size_t>(std::get<0>(info.param))].name;
    kind.erase(std::remove(kind.begin(), kind.end(), '-'), kind.end());
    return kind + "_" + answers[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Dialogs, TaskDialogOutcome,
                         ::testing::Combine(::testing::Range(0, 3),
                                            ::testing::Values(Answer::Accepted, Answer::Refused, Answer::ServiceError,
                                                              Answer::TimeOut, Answer::CancelledDuringTask)),
                         caseName);

} // namespace
