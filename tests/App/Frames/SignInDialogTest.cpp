// The sign-in dialog: what it shows for the stored account and shops, how
// it looks, its checks before a sign-in, and the password reset through
// the service's forms.

#include "AccountDialogFixture.h"
#include "WindowSearch.h"

#include "Frames/VPSignInDialog.h"
#include "Frames/VPWebDialog.h"

#include "support/Polling.h"
#include "support/toolkit/WindowManager.h"
#include "support/toolkit/XInput.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/hyperlink.h>
#include <wx/panel.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <X11/keysym.h>

#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>

namespace {

using VornTest::MessageBoxAnswers;
using VornTest::ModalScript;
using VornTest::click;

class SignInDialog : public VornTest::AccountDialogFixture {
public:
    // Shows the dialog and runs `shown` in it once it is on the screen;
    // returns what ShowModal returned.
    int run(const std::function<void(VPSignInDialog&)>& shown)
    {
        // Declared before the script, so the script is destroyed first and its steps cannot
        // outlive the dialog they refer to.
        VPSignInDialog dialog(nullptr, manager);
        ModalScript script;
        // `shown` has to end the dialog itself, usually through cancel(); otherwise ShowModal goes
        // on until the script's deadline.
        script.then("shown", [&] { return dialog.IsModal() && dialog.IsShownOnScreen(); }, [&] { shown(dialog); });
        script.start();
        const int result = dialog.ShowModal();
        EXPECT_TRUE(script.finished()) << script.stalledAt();
        settle();
        return result;
    }

    // The cast is unchecked: the dialog must have a real button under wxID_CANCEL.
    static void cancel(wxDialog& dialog) { click(static_cast<wxButton*>(dialog.FindWindow(wxID_CANCEL))); }

    // Collects over the whole test, not per dialog, so a test that runs several dialogs and counts
    // boxes has to clear `shown` in between.
    MessageBoxAnswers boxes;
};

TEST_F(SignInDialog, TheStoredLoginIsFilledInAndThePasswordHasTheFocus)
{
    // With no login stored the address is empty and takes the focus; the second run below differs
    // only by signIn() and expects the focus one field further on.
    run([](VPSignInDialog& dialog) {
        EXPECT_TRUE(dialog.m_emailTextCtrl->GetValue().empty());
        EXPECT_EQ(dialog.m_emailTextCtrl, wxWindow::FindFocus());
        EXPECT_EQ("Sign In", dialog.GetTitle());
        EXPECT_EQ("Sign In", dialog.m_sdbSizerOK->GetLabelText());
        EXPECT_EQ(dialog.m_sdbSizerOK, dialog.GetDefaultItem());
        cancel(dialog);
    });
    signIn();
    run([](VPSignInDialog& dialog) {
        EXPECT_EQ("reader@example.com", dialog.m_emailTextCtrl->GetValue());
        EXPECT_EQ(dialog.m_passwordTextCtrl, wxWindow::FindFocus());
        cancel(dialog);
    });
}

TEST_F(SignInDialog, AMissingEmailOrPasswordIsAskedForAndNothingIsSent)
{
    const struct {
        const char* email;
        const char* password;
    } cases[] = {{"", "secret"}, {"reader@example.com", ""}, {"", ""}};
    for (const auto& c : cases) {
        // Both records are emptied for each row; without this the second row would count two boxes
        // instead of one.
        boxes.shown.clear();
        standIn.clearLog();
        const int result = run([&](VPSignInDialog& dialog) {
            dialog.m_emailTextCtrl->SetValue(c.email);
            dialog.m_passwordTextCtrl->SetValue(c.password);
            click(dialog.m_sdbSizerOK);
            // Still entering: the fields and OK stay usable.
            EXPECT_TRUE(dialog.m_sdbSizerOK->IsEnabled());
            EXPECT_EQ(c.email, dialog.m_emailTextCtrl->GetValue());
            cancel(dialog);
        });
        // Cancel's code shows that the click on OK did not end the dialog before cancel() was
        // reached.
        EXPECT_EQ(wxID_CANCEL, result);
        ASSERT_EQ(1u, boxes.shown.size());
        EXPECT_EQ("Email and password required", boxes.shown[0].message);
        EXPECT_EQ("Error", boxes.shown[0].caption);
        // Only the token request is ruled out, because opening the dialog may ask the service for
        // other things.
        for (const auto& request : standIn.requests())
            EXPECT_NE("/Token", request.path);
    }
}

TEST_F(SignInDialog, OneShopNamesItselfWithItsIconSeveralLeaveTheGenericHeading)
{
    // Builds one shop's record. The icon is served by the fixture under a path made from the id,
    // so shops 1 and 2 get /icons/1.png and /icons/2.png.
    auto shop = [&](int id, const std::string& title, bool icon) {
        Poco::JSON::Object::Ptr record = VornTest::ServiceAccount::shopRecord(id, title, false);
        if (icon)
            record->set("shopIcon", servePicture("/icons/" + std::to_string(id) + ".png", *wxRED));
        return record;
    };
    // The ampersand in the title matters: in a wx label a lone & marks a shortcut key, and
    // GetLabelText drops it. The heading matches only if the dialog escaped the title. The second
    // row repeats shop 1 without its icon, so it would notice an icon left over from the first.
    const struct {
        const char* name;
        std::vector<Poco::JSON::Object::Ptr> shops;
        const char* heading;
        bool icon;
    } cases[] = {
        {"one shop with icon", {shop(1, "Film & Co", true)},
         "Sign in to your Film & Co account with your email and password", true},
        {"one shop without icon", {shop(1, "Film & Co", false)},
         "Sign in to your Film & Co account with your email and password", false},
        {"two shops", {shop(1, "Film & Co", true), shop(2, "Audio", true)}, "Sign in with your email and password",
         false},
        {"no shop", {}, "Sign in with your email and password", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        storeShops(c.shops);
        run([&](VPSignInDialog& dialog) {
            // Wrapped to its width: lines are ended where spaces were.
            wxString heading = dialog.m_headingText->GetLabelText();
            heading.Replace("\n", " ");
            EXPECT_EQ(c.heading, heading);
            EXPECT_EQ(c.icon, dialog.m_shopBitmap->IsShown());
            if (c.icon) {
                // The logical width does not depend on the display's scale: a bitmap of 64 pixels
                // at scale 2 also counts as 32.
                EXPECT_EQ(32, dialog.m_shopBitmap->GetBitmap().GetLogicalWidth());
            }
            cancel(dialog);
        });
    }
}

TEST_F(SignInDialog, TheWindowShowsAWhitePanelWithTheShopIconAboveTheButtons)
{
    Poco::JSON::Object::Ptr record = VornTest::ServiceAccount::shopRecord(1, "Film Shop", false);
    record->set("shopIcon", servePicture("/icons/1.png", wxColour(200, 0, 0)));
    storeShops({record});
    run([](VPSignInDialog& dialog) {
        dialog.m_emailTextCtrl->SetValue("reader@example.com");
        const wxImage shot = VornTest::screenshot(dialog);
        // Keeps the picture for a person to look at when the variable names a folder; the checks
        // below do not depend on it.
        if (const char* keep = std::getenv("VORN_KEEP_SCREENSHOTS"))
            shot.SaveFile(wxString(keep) + "/sign-in.png", wxBITMAP_TYPE_PNG);
        const wxRect panel = dialog.m_contentPanel->GetRect();
        // Relative to the panel, as the panel's rectangle is to the dialog, so the two corners are
        // added. With the panel at (0, 0) and a 32 by 32 icon at (10, 12), the pixel read is (26,
        // 28).
        const wxRect icon = dialog.m_shopBitmap->GetRect();
        // The icon's middle is the shop's red, on the white panel.
        const wxPoint iconMiddle = panel.GetTopLeft() + icon.GetTopLeft() + wxPoint(icon.width / 2, icon.height / 2);
        EXPECT_EQ(wxColour(200, 0, 0), VornTest::pixel(shot, iconMiddle));
        // Two pixels in from opposite corners, which keeps clear of the edge and shows that the
        // white spans the whole panel.
        EXPECT_EQ(wxColour(255, 255, 255), VornTest::pixel(shot, panel.GetTopLeft() + wxPoint(2, 2)));
        EXPECT_EQ(wxColour(255, 255, 255), VornTest::pixel(shot, panel.GetBottomRight() - wxPoint(2, 2)));
        // The heading's text is drawn dark on the panel.
        const wxRect heading = dialog.m_headingText->GetRect();
        int dark = 0;
        // GetBottom and GetRight name the last row and column inside the rectangle, hence <= in
        // both loops.
        for (int y = heading.GetTop(); y <= heading.GetBottom(); ++y) {
            for (int x = heading.GetLeft(); x <= heading.GetRight(); ++x) {
                const wxColour c = VornTest::pixel(shot, panel.GetTopLeft() + wxPoint(x, y));
                // Adds 1 when all three channels are below 128: (60, 60, 60) counts, the icon's
                // (200, 0, 0) does not. Smoothed glyph edges may fall out, so the check asks for
                // more than 10 pixels, not an exact number.
                dark += c.Red() < 128 && c.Green() < 128 && c.Blue() < 128;
            }
        }
        EXPECT_GT(dark, 10);
        // The button row lies below the panel on the dialog's own background.
        const wxPoint belowPanel(panel.GetLeft() + 2, panel.GetBottom() + 3);
        EXPECT_NE(wxColour(255, 255, 255), VornTest::pixel(shot, belowPanel));
        EXPECT_GT(dialog.m_sdbSizerOK->GetPosition().y, panel.GetBottom());
        // The link sits left of the buttons.
        wxHyperlinkCtrl* forgot = nullptr;
        // The link is found by its type among the direct children; the first match is kept.
        for (wxWindow* child : dialog.GetChildren())
            forgot = forgot ? forgot : dynamic_cast<wxHyperlinkCtrl*>(child);
        // A failed ASSERT leaves only this lambda, so cancel() is skipped and the script's
        // deadline has to end the dialog.
        ASSERT_NE(nullptr, forgot);
        EXPECT_EQ("Forgot password?", forgot->GetLabel());
        EXPECT_LT(forgot->GetPosition().x, dialog.m_sdbSizerCancel->GetPosition().x);
        cancel(dialog);
    });
}

// Caps Lock on for as long as it lives, through the display's own keyboard.
class CapsLockOn {
public:
    CapsLockOn() { toggle(true); }
    // The lock belongs to the display, not to the test, so it would otherwise change what later
    // tests type.
    ~CapsLockOn() { toggle(false); }
    CapsLockOn(const CapsLockOn&) = delete;
    CapsLockOn& operator=(const CapsLockOn&) = delete;

    bool on() const { return m_on; }

private:
    void toggle(bool on)
    {
        // Each press flips the lock, so a press when the state is already right would undo it.
        if (wxGetKeyState(WXK_CAPITAL) != on)
            VornTest::XInput::key(XK_Caps_Lock);
        // Comparing the wait's result with `on` gives the lock's state, not success. toggle(true)
        // yields true when the lock came on and false on a time-out; toggle(false) yields false
        // when it went off and true when it stayed on.
        m_on = VornTest::waitUntil([&] {
            wxTheApp->Yield(true);
            return wxGetKeyState(WXK_CAPITAL) == on;
        }) == on;
    }

    bool m_on = false;
};

// With Caps Lock on, the password field that takes the focus warns below
// itself, and what is typed goes on into the field: the warning does not
// take the keyboard.
TEST_F(SignInDialog, TheCapsLockWarningLeavesTheKeysToThePasswordField)
{
    // Keys reach the window that a window manager made active, as on a
    // person's desktop.
    VornTest::WindowManager windowManager;
    ASSERT_TRUE(windowManager.managing());
    ASSERT_TRUE(VornTest::XInput::available());
    // CapsLockOn presses nothing if the lock is on already, but would still switch it off at the
    // end, so the test insists on starting with it off.
    ASSERT_FALSE(wxGetKeyState(WXK_CAPITAL)) << "Caps Lock was on before the test";
    // Its destructor switches the lock off on every way out, including a failed ASSERT below.
    const CapsLockOn capsLock;
    ASSERT_TRUE(capsLock.on());
    // The stored login gives the password field the focus.
    signIn();
    VPSignInDialog dialog(nullptr, manager);
    wxTextCtrl* password = dialog.m_passwordTextCtrl;
    ModalScript script;
    script
        .then("warned",
              [&] {
                  // All three must hold before typing: keys sent earlier could go to another
                  // window or field, or arrive before the warning that is being tested.
                  return dialog.IsActive() && wxWindow::FindFocus() == password &&
                         shownNoteText(password, "Caps Lock is On");
              },
              [&] {
                  // Sends the plain a and b keys; the "AB" awaited next shows both that the lock
                  // is in force and that the keys reached the field.
                  VornTest::XInput::key(XK_a);
                  VornTest::XInput::key(XK_b);
              })
        .then("typed", [&] { return password->GetValue() == "AB"; },
              [&] {
                  EXPECT_EQ(password, wxWindow::FindFocus());
                  cancel(dialog);
              });
    script.start();
    dialog.ShowModal();
    EXPECT_TRUE(script.finished()) << script.stalledAt() << ", the field holds \"" << password->GetValue() << "\"";
}

// Keys through the X server: after the service refused the password and
// its message was answered, what the person types goes into the password
// field again, not into the address.
TEST_F(SignInDialog, ARefusedPasswordGivesThePasswordFieldTheKeysAgain)
{
    VornTest::WindowManager windowManager;
    ASSERT_TRUE(windowManager.managing());
    ASSERT_TRUE(VornTest::XInput::available());
    VPSignInDialog dialog(nullptr, manager);
    wxTextCtrl* email = dialog.m_emailTextCtrl;
    wxTextCtrl* password = dialog.m_passwordTextCtrl;
    // The middle step waits for OK to be enabled as well as for the box, so that the x is typed
    // only once the dialog takes input again.
    ModalScript script;
    script
        .then("shown", [&] { return dialog.IsActive() && wxWindow::FindFocus() == email; },
              [&] {
                  email->SetValue("reader@example.com");
                  password->SetValue("wrong horse");
                  // Setting the values leaves the focus in the address field, so Return is pressed
                  // there and reaches OK as the default button.
                  VornTest::XInput::key(XK_Return);
              })
        .then("refused", [&] { return !boxes.shown.empty() && dialog.m_sdbSizerOK->IsEnabled(); },
              [&] { VornTest::XInput::key(XK_x); })
        .then("typed", [&] { return email->GetValue() != "reader@example.com" || password->GetValue().EndsWith("x"); },
              [&] { cancel(dialog); });
    script.start();
    dialog.ShowModal();
    EXPECT_TRUE(script.finished()) << script.stalledAt();
    ASSERT_EQ(1u, boxes.shown.size());
    EXPECT_EQ("The user name or password is incorrect.", boxes.shown[0].message);
    // The last step ends on a change in either field, so an x that went into the address fails
    // here with its text instead of stalling the script.
    EXPECT_EQ("reader@example.com", email->GetValue());
    // Accepts both "wrong horsex" and "x": whether the refused password is kept is not checked.
    EXPECT_TRUE(password->GetValue().EndsWith("x")) << password->GetValue();
}

// The sign-in service answers, but no token can be read from its answer:
// the error box says so, not the status's phrase ("OK") alone.
struct UnreadableTokenAnswer {
    // Becomes the end of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    VornTest::StandInReply reply;
    const char* message;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the struct's namespace;
// without it a failure would print the parameter as raw bytes.
void PrintTo(const UnreadableTokenAnswer& answer, std::ostream* out)
{
    *out << answer.name;
}

// Makes a 200 reply that promises more bytes than it sends: "{}" with 400 announced leaves the
// client 398 short.
VornTest::StandInReply cutAfter(const std::string& body, std::streamsize announcedLength)
{
    VornTest::StandInReply reply = VornTest::standInReply(200, body);
    reply.announcedLength = announcedLength;
    return reply;
}

class SignInAnswer : public SignInDialog, public testing::WithParamInterface<UnreadableTokenAnswer> {};

TEST_P(SignInAnswer, ThatCannotBeReadIsToldAsSuch)
{
    VornTest::WindowManager windowManager;
    if (!windowManager.managing() || !VornTest::XInput::available())
        GTEST_SKIP() << "needs a window manager and the X server's test extension";
    // Has to be in place before Return is pressed, as it decides what the sign-in request gets
    // back.
    standIn.route("/Token", GetParam().reply);
    VPSignInDialog dialog(nullptr, manager);
    ModalScript script;
    script
        .then("shown", [&] { return dialog.IsActive() && wxWindow::FindFocus() == dialog.m_emailTextCtrl; },
              [&] {
                  dialog.m_emailTextCtrl->SetValue("reader@example.com");
                  dialog.m_passwordTextCtrl->SetValue("secret");
                  VornTest::XInput::key(XK_Return);
              })
        .then("told", [&] { return !boxes.shown.empty() && dialog.m_sdbSizerOK->IsEnabled(); },
              [&] { cancel(dialog); });
    script.start();
    dialog.ShowModal();
    EXPECT_TRUE(script.finished()) << script.stalledAt();
    ASSERT_EQ(1u, boxes.shown.size());
    EXPECT_EQ("Error", boxes.shown[0].caption);
    EXPECT_EQ(GetParam().message, boxes.shown[0].message);
}

// The names read like Token/SignInAnswer.ThatCannotBeReadIsToldAsSuch/CutShort. That row sends a
// complete object with a token, but only 23 of the 400 announced bytes: a short answer must be
// refused even when a token could be read from it.
INSTANTIATE_TEST_SUITE_P(
    Token, SignInAnswer,
    testing::Values(
        UnreadableTokenAnswer{"BrokenJSON", VornTest::standInReply(200, R"({"access_token": "abc)"),
                              "The sign-in service sent an unreadable answer: the answer is not valid JSON"},
        UnreadableTokenAnswer{"CutShort", cutAfter(R"({"access_token": "abc"})", 400),
                              "The sign-in service sent an unreadable answer: the answer ended early"},
        // Cut where the part that came still reads as JSON.
        UnreadableTokenAnswer{"CutAfterAWholeObject", cutAfter("{}", 400),
                              "The sign-in service sent an unreadable answer: the answer ended early"}),
    [](const testing::TestParamInfo<UnreadableTokenAnswer>& info) { return std::string(info.param.name); });

TEST_F(SignInDialog, APasswordResetThroughBothServiceFormsEndsTheDialog)
{
    // Builds a form of one field. The id also serves as the title, by which the steps below tell
    // the two forms apart.
    auto formWith = [](const std::string& id, const std::string& type) {
        Poco::JSON::Object::Ptr field = new Poco::JSON::Object;
        field->set("ID", id);
        field->set("Type", type);
        field->set("Name", id);
        field->set("Description", std::string());
        field->set("Values", std::string());
        Poco::JSON::Array::Ptr fields = new Poco::JSON::Array;
        fields->add(field);
        Poco::JSON::Object::Ptr form = new Poco::JSON::Object;
        form->set("title", id);
        form->set("iconURL", std::string());
        form->set("buttonText", std::string());
        form->set("fieldItems", fields);
        return form;
    };
    standIn.editAccount([&](VornTest::ServiceAccount& account) {
        account.dialogs["RequestResetPassword"] = formWith("EMail", "EMail");
        account.dialogs["ExecuteResetPassword"] = formWith("Password", "Password");
        account.dialogAnswers["RequestResetPassword"] = "";
        account.dialogAnswers["ExecuteResetPassword"] = "";
    });
    // Fills the shown form of that title and confirms it.
    auto confirm = [](const char* title, const char* value) {
        VPWebDialog* form = VornTest::shownDialog<VPWebDialog>();
        ASSERT_NE(nullptr, form);
        EXPECT_EQ(title, form->GetTitle());
        // The lookup is by window name and the cast is unchecked; it relies on the form having a
        // single field, which is a text control.
        static_cast<wxTextCtrl*>(form->m_contentPanel->FindWindow("text"))->SetValue(value);
        click(form->m_sdbSizerOK);
    };
    auto formShown = [](const char* title) {
        // Captures the title by value, because the returned condition is called long after
        // formShown has ended.
        return [title] {
            VPWebDialog* form = VornTest::shownDialog<VPWebDialog>();
            // Both forms are of the same class, so the title keeps the second step from acting on
            // the first form while that is still open.
            return form && form->GetTitle() == title && form->m_sdbSizerOK->IsEnabled();
        };
    };
    VPSignInDialog dialog(nullptr, manager);
    ModalScript script(10);
    script.then("shown", [&] { return dialog.IsModal(); },
                [&] {
                    for (wxWindow* child : dialog.GetChildren()) {
                        if (auto* link = dynamic_cast<wxHyperlinkCtrl*>(child))
                            click(link);
                    }
                })
        .then("request form", formShown("EMail"), [&] { confirm("EMail", "reader@example.com"); })
        // The stand-in keeps the password; the new one is the same.
        .then("reset form", formShown("Password"), [&] { confirm("Password", "correct horse"); });
    script.start();
    // Nobody clicks the dialog's own OK here; wxID_OK comes from the completed reset.
    EXPECT_EQ(wxID_OK, dialog.ShowModal());
    EXPECT_TRUE(script.finished()) << script.stalledAt();
    settle();
    // Both forms went to the service; no sign-in task of the dialog's own.
    const auto submissions = standIn.accountCopy().dialogSubmissions;
    // Stops the test before the indexing below if a submission is lacking.
    ASSERT_EQ(2u, submissions.size());
    EXPECT_EQ("RequestResetPassword", submissions[0]->getValue<std::string>("dialog"));
    EXPECT_EQ("ExecuteResetPassword", submissions[1]->getValue<std::string>("dialog"));
    // The streamed text is evaluated only when the check fails, so an empty list is never indexed.
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown[0].message;
}

TEST_F(SignInDialog, AVersionTheServiceRefusesShowsNoDialog)
{
    standIn.editAccount([](VornTest::ServiceAccount& account) { account.versionStatus = "Incompatible"; });
    VPSignInDialog dialog(nullptr, manager);
    // Should it show, the script's deadline ends it with wxID_ABORT.
    ModalScript script(5);
    // A condition that is never true keeps the script waiting, leaving its deadline as the only
    // thing it can do.
    script.then("never", [] { return false; }, [] {});
    script.start();
    // Tells the two outcomes apart: wxID_CANCEL if ShowModal declined by itself, wxID_ABORT if the
    // deadline had to close a dialog that did show. The script's finished state is not checked, as
    // its step cannot complete.
    EXPECT_EQ(wxID_CANCEL, dialog.ShowModal());
    EXPECT_TRUE(boxes.shown.empty());
}

} // namespace
