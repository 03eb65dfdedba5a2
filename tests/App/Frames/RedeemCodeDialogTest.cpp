// The redeem-code dialog: without an account a refused code leads to an
// account and is sent again; with one the service's reason is shown; the
// digital-copy mode of a disc.

#include "AccountDialogFixture.h"

#include "Frames/VPRedeemCodeDialog.h"
#include "Frames/VPSignInDialog.h"
#include "Frames/VPWebDialog.h"
#include "Components/ResourceUtil.h"

#include "support/Polling.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/hyperlink.h>
#include <wx/panel.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

namespace {

using VornTest::MessageBoxAnswers;
using VornTest::ModalScript;
using VornTest::click;

// The exact text expected in the message box when a code is refused without an account. Two tests
// compare it with boxes.shown[0], blank line included, so a new wording in the dialog has to be
// repeated here.
const char* const accountQuestion =
    "An account is required to use this code\n\nDo you wish to create a new account or sign in to an existing one?";

class RedeemCodeDialog : public VornTest::AccountDialogFixture {
public:
    // Picks the bodies of the recorded requests whose path contains "redeem_code", in the order of
    // the record. Refused attempts count too, so the size of the result tells how often a code was
    // sent, and an empty result that none was.
    std::vector<std::string> redeemedCodes()
    {
        std::vector<std::string> codes;
        for (const auto& request : standIn.requests()) {
            if (request.path.find("redeem_code") != std::string::npos)
                codes.push_back(request.body);
        }
        return codes;
    }

    // Searches only the direct children of the dialog and returns the first hyperlink. Null is a
    // normal result, which the tests use to show that no sign-in link is offered.
    static wxHyperlinkCtrl* link(wxDialog& dialog)
    {
        for (wxWindow* child : dialog.GetChildren()) {
            if (auto* found = dynamic_cast<wxHyperlinkCtrl*>(child))
                return found;
        }
        return nullptr;
    }

    // The button is found by its standard id, so this works for any dialog that has a wxButton
    // with wxID_CANCEL.
    static void cancel(wxDialog& dialog) { click(static_cast<wxButton*>(dialog.FindWindow(wxID_CANCEL))); }

    // Needs the sign-in dialog to be on screen already, as its pointer is used without a check.
    // The scripts therefore call this from a step whose condition is that shownDialog finds one.
    static void signInThere()
    {
        VPSignInDialog* signIn = VornTest::shownDialog<VPSignInDialog>();
        signIn->m_emailTextCtrl->SetValue("reader@example.com");
        signIn->m_passwordTextCtrl->SetValue("correct horse");
        click(signIn->m_sdbSizerOK);
    }

    // Holds the answers to give to message boxes and the boxes shown so far. GoogleTest builds a
    // new fixture for each test, but within one test the record keeps growing until it is cleared.
    MessageBoxAnswers boxes;
};

TEST_F(RedeemCodeDialog, WithoutAnAccountTheRefusalLeadsToASignInAndTheSameCodeAgain)
{
    VPRedeemCodeDialog dialog(nullptr, manager);
    // The spaces around the code are there on purpose: the field must show them unchanged. The
    // request body is later searched just for NOSUCH, so that check holds whether or not the
    // spaces are sent.
    dialog.SetCode(" NOSUCH ");
    dialog.SetProjectID("77");
    // The question: "Sign In"; after it, the service's reason.
    boxes.answers = {wxID_NO, wxID_OK};
    ModalScript script;
    // The steps run in order, each one when its condition becomes true. The second send is not
    // scripted: after the sign-in the dialog has to repeat the code by itself, and the second
    // message box is the sign that it did.
    script.then("shown", [&] { return dialog.IsModal(); },
                [&] {
                    EXPECT_EQ(" NOSUCH ", dialog.m_codeTextCtrl->GetValue());
                    EXPECT_EQ(dialog.m_codeTextCtrl, wxWindow::FindFocus());
                    // Digital-copy mode was not switched on here, so there must be no link even
                    // though no account is stored.
                    EXPECT_EQ(nullptr, link(dialog));
                    click(dialog.m_sdbSizerOK);
                })
        .then("sign-in", [] { return VornTest::shownDialog<VPSignInDialog>() != nullptr; }, [] { signInThere(); })
        .then("reason", [&] { return boxes.shown.size() == 2; },
              [&] {
                  // The field has to be usable again after the second refusal, so that the user
                  // can correct the code.
                  EXPECT_TRUE(dialog.m_codeTextCtrl->IsEnabled());
                  cancel(dialog);
              });
    // The script has to be started before ShowModal, which does not return until the dialog is
    // closed.
    script.start();
    EXPECT_EQ(wxID_CANCEL, dialog.ShowModal());
    // If a step's condition never came true, the failure message names the step at which the
    // script stopped.
    EXPECT_TRUE(script.finished()) << script.stalledAt();
    settle();
    ASSERT_EQ(2u, boxes.shown.size());
    EXPECT_EQ(accountQuestion, boxes.shown[0].message);
    EXPECT_EQ("Information", boxes.shown[0].caption);
    EXPECT_EQ("This code is not valid.", boxes.shown[1].message);
    EXPECT_EQ("Error", boxes.shown[1].caption);
    // The same code and project, as typed, both times.
    const auto codes = redeemedCodes();
    // One request was refused before the sign-in and one after it. The assertion stops the test if
    // there are fewer, because both entries are read below.
    ASSERT_EQ(2u, codes.size());
    EXPECT_EQ(codes[0], codes[1]);
    EXPECT_NE(std::string::npos, codes[0].find("NOSUCH")) << codes[0];
    EXPECT_NE(std::string::npos, codes[0].find("77")) << codes[0];
}

TEST_F(RedeemCodeDialog, TheAccountQuestionDeclinedOrAnAccountCreatedFirst)
{
    // Cancel: the code stays and the dialog is still there.
    {
        // The inner scope destroys this dialog and its script before the second half starts with
        // another account and another code.
        VPRedeemCodeDialog dialog(nullptr, manager);
        dialog.SetCode("NOSUCH");
        boxes.answers = {wxID_CANCEL};
        ModalScript script;
        script.then("shown", [&] { return dialog.IsModal(); }, [&] { click(dialog.m_sdbSizerOK); })
            .then("asked", [&] { return boxes.shown.size() == 1; },
                  [&] {
                      EXPECT_TRUE(dialog.IsModal());
                      EXPECT_EQ("NOSUCH", dialog.m_codeTextCtrl->GetValue());
                      cancel(dialog);
                  });
        script.start();
        EXPECT_EQ(wxID_CANCEL, dialog.ShowModal());
        EXPECT_TRUE(script.finished()) << script.stalledAt();
        settle();
    }
    // "Create Account": the service's registration, then the code again,
    // which the service now accepts.
    boxes.shown.clear();
    // The whole account record is replaced first, and the answer for "Register" is set on the new
    // record. In the opposite order the assignment would discard the answer.
    standIn.editAccount([](VornTest::ServiceAccount& account) {
        account = VornTest::ServiceAccount::sample(0, "http://127.0.0.1/");
        account.dialogAnswers["Register"] = "";
    });
    VPRedeemCodeDialog dialog(nullptr, manager);
    dialog.SetCode("LATER");
    // Only the question needs a chosen answer. The success message that follows is the second
    // entry in boxes.shown.
    boxes.answers = {wxID_YES};
    ModalScript script;
    script.then("shown", [&] { return dialog.IsModal(); }, [&] { click(dialog.m_sdbSizerOK); })
        .then("registration",
              [] {
                  // The form can be on screen before its OK button is enabled, so the step waits
                  // for both.
                  VPWebDialog* form = VornTest::shownDialog<VPWebDialog>();
                  return form && form->m_sdbSizerOK->IsEnabled();
              },
              [&] {
                  // The code becomes valid only now, after the first attempt was refused. Had it
                  // been known from the start, that attempt would have succeeded and the account
                  // question would not have come up.
                  standIn.editAccount(
                      [](VornTest::ServiceAccount& account) { account.redeemCodes["LATER"] = "Redeemed."; });
                  click(VornTest::shownDialog<VPWebDialog>()->m_sdbSizerOK);
              });
    script.start();
    // No step closes this dialog; it has to end itself with wxID_OK once the repeated code is
    // accepted.
    EXPECT_EQ(wxID_OK, dialog.ShowModal());
    EXPECT_TRUE(script.finished()) << script.stalledAt();
    ASSERT_EQ(2u, boxes.shown.size());
    EXPECT_EQ(accountQuestion, boxes.shown[0].message);
    EXPECT_EQ("The code was successfully redeemed", boxes.shown[1].message);
    EXPECT_EQ(1u, standIn.accountCopy().dialogSubmissions.size());
}

TEST_F(RedeemCodeDialog, TheCodeFieldFollowsThePromptWithoutAGap)
{
    // The directory is set just for the construction of the dialog, which loads its picture then,
    // and is cleared again at once so that the setting does not reach other tests.
    SetResourcesDir(VORN_RESOURCES_DIR);
    VPRedeemCodeDialog dialog(nullptr, manager);
    SetResourcesDir(wxString());
    dialog.Show();
    ASSERT_TRUE(VornTest::waitUntil([&] {
        // The dialog is shown without a modal loop, so pending events must be handled here for it
        // to appear. With true, a nested Yield returns quietly instead of raising an assertion.
        wxTheApp->Yield(true);
        return dialog.m_codeTextCtrl->IsShownOnScreen();
    }));
    const wxRect prompt = dialog.m_promptText->GetScreenRect();
    // Both rectangles are in screen coordinates and can be compared directly. GetBottom is the
    // last row inside the prompt: with a prompt at y 40 and 20 high it is 59, so a label at 75
    // gives 16 and passes, while one at 76 fails.
    const wxRect label = dialog.m_codeLabel->GetScreenRect();
    // The borders of the prompt and the label, and no more than a few
    // pixels besides.
    EXPECT_LE(label.y - prompt.GetBottom(), 16) << "prompt ends at " << prompt.GetBottom() << ", label starts at "
                                                << label.y;
    EXPECT_TRUE(dialog.m_iconBitmap->GetBitmap().IsOk()) << "the picture is still shown";
    dialog.Hide();
}

TEST_F(RedeemCodeDialog, AnEmptyCodeIsAskedForAndNotSent)
{
    VPRedeemCodeDialog dialog(nullptr, manager);
    ModalScript script;
    script.then("shown", [&] { return dialog.IsModal(); },
                [&] {
                    // The message box is answered without a user, so the click returns with the
                    // dialog still open and Cancel can follow in the same step.
                    click(dialog.m_sdbSizerOK);
                    cancel(dialog);
                });
    script.start();
    EXPECT_EQ(wxID_CANCEL, dialog.ShowModal());
    EXPECT_EQ(std::vector<wxString>{"The code can not be empty."}, boxes.messages());
    // The empty code is caught in the dialog itself, before a request is made.
    EXPECT_TRUE(redeemedCodes().empty());
}

TEST_F(RedeemCodeDialog, ADigitalCopyIsRedeemedQuietlyOrTheUserSignsInFirst)
{
    // The code is valid from the start and no account is signed in, so this shows that a digital
    // copy can be redeemed without one.
    standIn.editAccount([](VornTest::ServiceAccount& account) { account.redeemCodes["DISC1"] = "Redeemed."; });
    {
        VPRedeemCodeDialog dialog(nullptr, manager);
        dialog.SetDigitalCopy(true);
        dialog.SetCode("DISC1");
        ModalScript script;
        script.then("shown", [&] { return dialog.IsModal(); },
                    [&] {
                        ASSERT_NE(nullptr, link(dialog));
                        EXPECT_EQ("Sign in to existing account", link(dialog)->GetLabel());
                        EXPECT_LT(link(dialog)->GetPosition().x, dialog.m_sdbSizerOK->GetPosition().x);
                        click(dialog.m_sdbSizerOK);
                    });
        script.start();
        EXPECT_EQ(wxID_OK, dialog.ShowModal());
        // Success is silent in this mode, unlike the ordinary mode, which reports that the code
        // was redeemed.
        EXPECT_TRUE(boxes.shown.empty());
        settle();
    }
    // The link: a sign-in ends the dialog so that its caller starts over.
    VPRedeemCodeDialog dialog(nullptr, manager);
    // No code is set: the way through the link does not need one.
    dialog.SetDigitalCopy(true);
    ModalScript script;
    script.then("shown", [&] { return dialog.IsModal(); }, [&] { click(link(dialog)); })
        .then("sign-in", [] { return VornTest::shownDialog<VPSignInDialog>() != nullptr; }, [] { signInThere(); });
    script.start();
    // wxID_RETRY differs from both OK and Cancel, so a caller can tell that the user signed in but
    // nothing was redeemed yet.
    EXPECT_EQ(wxID_RETRY, dialog.ShowModal());
    EXPECT_TRUE(script.finished()) << script.stalledAt();
    settle();

    // With a stored account there is no link.
    VPRedeemCodeDialog signedIn(nullptr, manager);
    // This must come after the sign-in above, which left its account in the shared manager. The
    // dialog is not even shown, so the link is already decided by this point.
    signedIn.SetDigitalCopy(true);
    EXPECT_EQ(nullptr, link(signedIn));
}

} // namespace
