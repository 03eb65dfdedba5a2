// The server-described dialog builds what the service describes, field by
// field, sends back what the user entered, and turns a form it cannot read
// into a clear message instead of a crash.

#include "AccountDialogFixture.h"
#include "LogCapture.h"
#include "WindowSearch.h"

#include "Frames/VPSignInDialog.h"
#include "Frames/VPWebDialog.h"
#include "support/FakeBrowser.h"

#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/hyperlink.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using VornTest::MessageBoxAnswers;
using VornTest::ModalScript;
using VornTest::click;

// Builds one field as the service would describe it. All five keys are set even when their value
// is empty, because a field that lacks a key is refused; the test for that case removes the key
// again. What Values means depends on the type: the entries of a ComboBox or the address of a
// Link.
Poco::JSON::Object::Ptr field(const std::string& id, const std::string& type, const std::string& name,
                              const std::string& values, const std::string& description = std::string())
{
    Poco::JSON::Object::Ptr object = new Poco::JSON::Object;
    object->set("ID", id);
    object->set("Type", type);
    object->set("Name", name);
    object->set("Description", description);
    object->set("Values", values);
    return object;
}

// Wraps the fields in a complete form. The fields keep the order they are given in, and the tests
// rely on it when they pick controls by index.
Poco::JSON::Object::Ptr form(const std::vector<Poco::JSON::Object::Ptr>& fields,
                             const std::string& buttonText = "Create")
{
    Poco::JSON::Array::Ptr items = new Poco::JSON::Array;
    for (const auto& f : fields)
        items->add(f);
    Poco::JSON::Object::Ptr object = new Poco::JSON::Object;
    // The ampersand and the tags are plain text to the user. The first test expects the title to
    // show them unchanged.
    object->set("title", std::string("Join & <b>enjoy</b>"));
    object->set("iconURL", std::string());
    object->set("buttonText", buttonText);
    object->set("fieldItems", items);
    return object;
}

// The controls of the form's panel, in their order.
template <class Control>
std::vector<Control*> controls(VPWebDialog& dialog)
{
    // Looks only at the direct children of the form's panel. The cast also accepts classes derived
    // from Control, and the children come in the order they were created, so an index here follows
    // the order of the fields.
    std::vector<Control*> found;
    for (wxWindow* child : dialog.m_contentPanel->GetChildren()) {
        if (auto* control = dynamic_cast<Control*>(child))
            found.push_back(control);
    }
    return found;
}

// Hyperlinks that are children of the dialog itself: the sign-in link.
std::vector<wxHyperlinkCtrl*> dialogLinks(wxDialog& dialog)
{
    // Links that belong to form fields sit on the content panel and are not found here, so an
    // empty result means there is no sign-in link even when the form has Link fields.
    std::vector<wxHyperlinkCtrl*> found;
    for (wxWindow* child : dialog.GetChildren()) {
        if (auto* link = dynamic_cast<wxHyperlinkCtrl*>(child))
            found.push_back(link);
    }
    return found;
}

class WebDialogForm : public VornTest::AccountDialogFixture {
public:
    void serve(const Poco::JSON::Object::Ptr& description)
    {
        // "Register" is also the name that run loads, so the two have to stay the same.
        standIn.editAccount([&](VornTest::ServiceAccount& account) { account.dialogs["Register"] = description; });
    }

    // Shows "Register" and runs `inForm` once the form has arrived (or
    // failed); returns what ShowModal returned.
    int run(const std::function<void(VPWebDialog&)>& inForm, bool allowSignIn = false)
    {
        // The dialog lives only within this call, so inForm must not keep pointers to its controls
        // for later.
        VPWebDialog dialog(nullptr, manager);
        dialog.SetAllowSignin(allowSignIn);
        dialog.loadDialog("Register");
        ModalScript script;
        // Waits for either outcome. OK becomes enabled once the form is there, and a message box
        // means that loading failed; without the second condition a failed form would leave the
        // script waiting.
        script.then("form arrived", [&] { return dialog.m_sdbSizerOK->IsEnabled() || !boxes.shown.empty(); },
                    [&] {
                        // After a failure the dialog may already have ended its modal loop, and
                        // then there are no form controls to act on.
                        if (dialog.IsModal())
                            inForm(dialog);
                    });
        // The script has to start before ShowModal, which returns only when the dialog ends.
        script.start();
        const int result = dialog.ShowModal();
        // A form that failed ends the dialog before the script could act.
        if (boxes.shown.empty()) {
            // The check is also skipped when a form was sent and answered with a message, as in
            // the first test. There the caller checks the result and the box itself.
            EXPECT_TRUE(script.finished()) << script.stalledAt();
        }
        settle();
        return result;
    }

    // Returns the fields of the latest submission, or null when nothing was sent, so callers
    // assert the pointer before they use it. An empty array is a different result: a form was
    // sent, but without fields.
    Poco::JSON::Array::Ptr sentFields()
    {
        const auto submissions = standIn.accountCopy().dialogSubmissions;
        if (submissions.empty())
            return nullptr;
        return submissions.back()->getArray("fieldItems");
    }

    // Collects the message boxes over the whole test, not per run. A test that calls run again
    // after a box was shown has to clear the list first, or the wait in run would be over at once.
    MessageBoxAnswers boxes;
};

// One form with eleven fields covers the known types, an unknown one and the odd cases of
// ComboBox. The test first checks the controls, then fills in some of them and compares what the
// service received.
TEST_F(WebDialogForm, EveryFieldTypeBecomesItsControlAndSendsItsValue)
{
    // Six hundred letters without a space offer no place to break between words, so the label fits
    // only if it is also broken inside a word.
    const std::string longName(600, 'n');
    // Some values are there to be ignored or tidied up: "not shown" and "secret" must not appear
    // in their fields, the "1" must not tick the box, and the spaces around the entries " Yes = 1
    // & No = 0 " must not reach the choice or the sent value.
    serve(form({field("first", "Text", "Name & <i>title</i>", "not shown", "Your name"),
                field("pw", "Password", "Password", "secret"), field("pw2", "Password", "Repeat", "secret"),
                field("mail", "EMail", "E-mail", ""), field("news", "CheckBox", "News & offers", "1"),
                field("yesno", "ComboBox", "Answer", " Yes = 1 & No = 0 "), field("one", "ComboBox", "Only", "Only=x"),
                field("none", "ComboBox", "Nothing", ""), field("terms", "Link", "Terms", "https://shop.example/terms"),
                field("note", "Label", longName, ""), field("odd", "Slider", "Unknown kind", "")}));
    const int result = run([&](VPWebDialog& dialog) {
        EXPECT_EQ("Join & <b>enjoy</b>", dialog.GetTitle());
        EXPECT_EQ("Create", dialog.m_sdbSizerOK->GetLabelText());
        // Text, two passwords, e-mail, and the unknown kind as text.
        const auto texts = controls<wxTextCtrl>(dialog);
        // The count is asserted because the lines below use fixed positions: 0 is the text, 1 and
        // 2 are the passwords, 3 is the e-mail and 4 is the unknown kind.
        ASSERT_EQ(5u, texts.size());
        for (wxTextCtrl* text : texts)
            EXPECT_TRUE(text->GetValue().empty());
        EXPECT_TRUE(texts[1]->HasFlag(wxTE_PASSWORD));
        EXPECT_TRUE(texts[2]->HasFlag(wxTE_PASSWORD));
        EXPECT_FALSE(texts[0]->HasFlag(wxTE_PASSWORD));
        EXPECT_EQ("Your name", texts[0]->GetToolTipText());
        // The first field that takes text has the focus, so the user can type at once.
        EXPECT_EQ(texts[0], wxWindow::FindFocus());

        const auto labels = controls<wxStaticText>(dialog);
        ASSERT_FALSE(labels.empty());
        // GetLabelText leaves out mnemonic marks, so the ampersand is found here only if it was
        // escaped when the label was set.
        EXPECT_EQ("Name & <i>title</i>", labels[0]->GetLabelText());
        // The long label wraps within the dialog instead of widening it.
        for (wxStaticText* label : labels)
            EXPECT_LE(label->GetBestSize().x, dialog.ConvertDialogToPixels(wxSize(185, 0)).x);
        // Dialog units follow the font, so the limit holds whatever font the desktop uses.
        EXPECT_LT(dialog.GetSize().x, dialog.ConvertDialogToPixels(wxSize(260, 0)).x);

        const auto checks = controls<wxCheckBox>(dialog);
        ASSERT_EQ(1u, checks.size());
        // The service sent "1" for this box, yet it starts unticked: the user has to agree
        // actively.
        EXPECT_FALSE(checks[0]->GetValue());
        EXPECT_EQ("News & offers", checks[0]->GetLabelText());

        const auto choices = controls<wxChoice>(dialog);
        // The three choices show the three cases. Two entries give an enabled choice with the
        // first selected, a single entry is selected and locked because there is nothing to
        // choose, and no entries leave the choice empty and locked.
        ASSERT_EQ(3u, choices.size());
        EXPECT_EQ(2u, choices[0]->GetCount());
        EXPECT_EQ("Yes", choices[0]->GetString(0));
        EXPECT_EQ(0, choices[0]->GetSelection());
        EXPECT_TRUE(choices[0]->IsEnabled());
        EXPECT_FALSE(choices[1]->IsEnabled());
        EXPECT_EQ(0, choices[1]->GetSelection());
        EXPECT_FALSE(choices[2]->IsEnabled());
        EXPECT_EQ(0u, choices[2]->GetCount());

        // The Link field is a child of the panel, while a sign-in link would be a child of the
        // dialog. None is expected, since run does not allow signing in by default.
        ASSERT_EQ(1u, controls<wxHyperlinkCtrl>(dialog).size());
        EXPECT_TRUE(dialogLinks(dialog).empty());
        EXPECT_GE(dialog.GetClientSize().x, 400);

        // The picture is written only when the variable names a folder, so an ordinary run leaves
        // no file behind.
        if (const char* keep = std::getenv("VORN_KEEP_SCREENSHOTS"))
            VornTest::screenshot(dialog).SaveFile(wxString(keep) + "/form.png", wxBITMAP_TYPE_PNG);
        // The spaces are part of the input and have to reach the service unchanged, as " Ann " in
        // the list below.
        texts[0]->SetValue(" Ann ");
        texts[1]->SetValue("pw");
        checks[0]->SetValue(true);
        // Index 1 is "No", whose entry was " No = 0 ", so the value sent is "0" and not the
        // visible text.
        choices[0]->SetSelection(1);
        click(dialog.m_sdbSizerOK);
    });
    EXPECT_EQ(wxID_OK, result);
    ASSERT_EQ(1u, boxes.shown.size());
    EXPECT_EQ("Thank you, Register was received.", boxes.shown[0].message);
    EXPECT_EQ("Information", boxes.shown[0].caption);

    // Link and label are not sent; every other field with its value.
    const Poco::JSON::Array::Ptr sent = sentFields();
    // Without a submission the pointer is null and the loop below could not run.
    ASSERT_TRUE(sent);
    std::vector<std::pair<std::string, std::string>> values;
    for (size_t i = 0; i < sent->size(); ++i) {
        const auto f = sent->getObject(static_cast<unsigned>(i));
        values.emplace_back(f->getValue<std::string>("ID"), f->getValue<std::string>("Values"));
    }
    // Nine of the eleven fields are sent, in the order of the form. A locked choice is still sent:
    // "one" gives "x", its only value, and "none" gives an empty one.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"first", " Ann "}, {"pw", "pw"}, {"pw2", ""}, {"mail", ""}, {"news", "1"},
        {"yesno", "0"}, {"one", "x"}, {"none", ""}, {"odd", ""}};
    EXPECT_EQ(expected, values);
}

// Each broken form has to end the dialog with wxID_CANCEL and exactly one error box, whose text
// gives the reason after a fixed first line.
TEST_F(WebDialogForm, AFormThatCannotBeReadIsACleanMessage)
{
    // The reason is only a part of the expected message, so the rest of the wording may change.
    struct Case {
        const char* name;
        Poco::JSON::Object::Ptr description;
        const char* reason;
    };
    // Removing the key differs from an empty description, which is allowed and used by most fields
    // here.
    Poco::JSON::Object::Ptr missingDescription = field("a", "Text", "A", "");
    missingDescription->remove("Description");
    // A form without the list is an error, while a list without sendable fields is not, as the
    // next test shows.
    Poco::JSON::Object::Ptr noFields = form({});
    noFields->remove("fieldItems");
    // In "Yes=1&" the text after the last ampersand counts as an entry of its own. It is empty and
    // has no equals sign, so it is refused like "No" in the first case.
    const Case cases[] = {
        {"choice entry without =", form({field("c", "ComboBox", "Pick", "Yes=1&No")}), "="},
        {"empty choice entry", form({field("c", "ComboBox", "Pick", "Yes=1&")}), "="},
        // The library's own words for these name no key; there is a text.
        {"field without a key", form({missingDescription}), "value"},
        {"form without fields", noFields, "value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A box left from the case before would end the wait in run at once and spoil the count
        // below.
        boxes.shown.clear();
        serve(c.description);
        // The function does nothing, so a form that opened by mistake would stay open instead of
        // passing as cancelled.
        EXPECT_EQ(wxID_CANCEL, run([](VPWebDialog&) {}));
        ASSERT_EQ(1u, boxes.shown.size());
        EXPECT_TRUE(boxes.shown[0].message.StartsWith("Could not init dialog\n\n")) << boxes.shown[0].message;
        EXPECT_TRUE(boxes.shown[0].message.Contains(c.reason)) << boxes.shown[0].message.ToStdString();
        EXPECT_EQ("Error", boxes.shown[0].caption);
    }
    // The same for a service that does not answer with a form at all.
    boxes.shown.clear();
    // Both the status and the body are wrong here: an error code with a page instead of JSON. The
    // user still gets the same kind of message.
    standIn.failOperation("dialog", VornTest::standInReply(503, "<html>busy</html>", "text/html"));
    EXPECT_EQ(wxID_CANCEL, run([](VPWebDialog&) {}));
    ASSERT_EQ(1u, boxes.shown.size());
    EXPECT_TRUE(boxes.shown[0].message.StartsWith("Could not init dialog\n\n")) << boxes.shown[0].message;
}

TEST_F(WebDialogForm, AFormOfOnlyLinksAndLabelsSendsNoFields)
{
    // The second argument of form is the button text, left empty here.
    serve(form({field("l", "Label", "Read this", ""), field("k", "Link", "More", "https://shop.example/")}, ""));
    const int result = run([](VPWebDialog& dialog) {
        // No button text: the stock label stays.
        EXPECT_EQ("OK", dialog.m_sdbSizerOK->GetLabelText());
        click(dialog.m_sdbSizerOK);
    });
    EXPECT_EQ(wxID_OK, result);
    const Poco::JSON::Array::Ptr sent = sentFields();
    // The form is submitted even though it has nothing to send, so the array exists and is empty.
    ASSERT_TRUE(sent);
    EXPECT_EQ(0u, sent->size());
}

TEST_F(WebDialogForm, LinksOpenOnlyWebAddressesInTheBrowser)
{
    // Stands in for the real browser and has to exist before a link is clicked.
    VornTest::FakeBrowser browser;
    VornTest::LogCapture log;
    serve(form({field("good", "Link", "Terms", "https://shop.example/terms?a=1&b=2"),
                field("bad", "Link", "Local", "file:///etc/passwd"),
                field("script", "Link", "Script", "javascript:alert(1)")}));
    run([](VPWebDialog& dialog) {
        // All three links are clicked, but only the https one may reach the browser.
        for (wxHyperlinkCtrl* link : controls<wxHyperlinkCtrl>(dialog))
            click(link);
        // Clicking a link leaves the form open, so Cancel ends it.
        click(static_cast<wxButton*>(dialog.FindWindow(wxID_CANCEL)));
    });
    const auto calls = browser.calls(1);
    ASSERT_EQ(1u, calls.size());
    // The address arrives as one argument, with the ampersand in its query intact.
    EXPECT_EQ(std::vector<std::string>{"https://shop.example/terms?a=1&b=2"}, calls[0]);
    // One logged error for each of the two refused addresses.
    EXPECT_EQ(2u, log.errors().size());
}

// Three runs share one manager, and their order matters: the second one signs in, and the third
// needs the account stored by it.
TEST_F(WebDialogForm, TheSignInLinkOnlyWithoutAnAccountAndItEndsWithRetry)
{
    serve(form({field("mail", "EMail", "E-mail", "")}));
    // Not allowed: no link.
    run([](VPWebDialog& dialog) {
        EXPECT_TRUE(dialogLinks(dialog).empty());
        click(static_cast<wxButton*>(dialog.FindWindow(wxID_CANCEL)));
    });

    // Allowed, no account: the link leads to the sign-in; a sign-in there
    // ends the form with wxID_RETRY.
    VPWebDialog dialog(nullptr, manager);
    // Built here and not through run, because the script needs a second step for the sign-in
    // dialog that opens on top of this one.
    dialog.SetAllowSignin(true);
    dialog.loadDialog("Register");
    ModalScript script;
    script.then("form", [&] { return dialog.m_sdbSizerOK->IsEnabled(); },
                [&] {
                    const auto links = dialogLinks(dialog);
                    // A failed ASSERT leaves only this step, not the test; the form would then
                    // stay open.
                    ASSERT_EQ(1u, links.size());
                    EXPECT_EQ("Sign in to existing account", links[0]->GetLabel());
                    click(links[0]);
                })
        .then("sign-in shown", [] { return VornTest::shownDialog<VPSignInDialog>() != nullptr; },
              [] {
                  // The sign-in dialog is looked up again here, since it did not exist when the
                  // script was put together.
                  VPSignInDialog* signIn = VornTest::shownDialog<VPSignInDialog>();
                  signIn->m_emailTextCtrl->SetValue("reader@example.com");
                  signIn->m_passwordTextCtrl->SetValue("correct horse");
                  click(signIn->m_sdbSizerOK);
              });
    script.start();
    // The result tells the caller to try again, now with an account, and differs from both a sent
    // and a cancelled form.
    EXPECT_EQ(wxID_RETRY, dialog.ShowModal());
    EXPECT_TRUE(script.finished()) << script.stalledAt();
    settle();
    // Also the precondition of the last part, where the stored account has to keep the link away.
    EXPECT_TRUE(manager.hasUserCredentials());

    // Allowed, but an account is stored: no link.
    run([](VPWebDialog& form) {
        EXPECT_TRUE(dialogLinks(form).empty());
        click(static_cast<wxButton*>(form.FindWindow(wxID_CANCEL)));
    }, true);
}

TEST_F(WebDialogForm, ASendingThatFailsKeepsTheValuesForAnotherTry)
{
    serve(form({field("mail", "EMail", "E-mail", "")}));
    // With an empty answer the successful second try shows no box, so the refusal is the only
    // message at the end.
    standIn.editAccount([](VornTest::ServiceAccount& account) { account.dialogAnswers["Register"] = ""; });
    VPWebDialog dialog(nullptr, manager);
    dialog.loadDialog("Register");
    ModalScript script;
    // Declared outside the steps because both use it. The pointer stays valid as long as the
    // dialog above lives.
    wxTextCtrl* mail = nullptr;
    script.then("form", [&] { return dialog.m_sdbSizerOK->IsEnabled(); },
                [&] {
                    mail = controls<wxTextCtrl>(dialog).front();
                    mail->SetValue("taken@example.com");
                    // The failure is set only now because loading the form is the same "dialog"
                    // operation and would fail too. Of the service's text, only the part after the
                    // arrow is shown to the user.
                    standIn.failOperation("dialog", VornTest::ServiceStandIn::serviceError(
                                                        500, "An error has occurred. ---> The address is taken."));
                    click(dialog.m_sdbSizerOK);
                    // Checked right after the click, while the sending is still under way: the
                    // fields are locked until the answer comes.
                    EXPECT_FALSE(mail->IsEnabled());
                })
        .then("refused", [&] { return !boxes.shown.empty(); },
              [&] {
                  EXPECT_TRUE(mail->IsEnabled());
                  EXPECT_EQ("taken@example.com", mail->GetValue());
                  // Without this the second try would be refused as well and the form would not
                  // end.
                  standIn.clearFailures();
                  mail->SetValue("free@example.com");
                  click(dialog.m_sdbSizerOK);
              });
    script.start();
    EXPECT_EQ(wxID_OK, dialog.ShowModal());
    EXPECT_TRUE(script.finished()) << script.stalledAt();
    // The refusal, then no message for an empty answer.
    EXPECT_EQ(std::vector<wxString>{"The address is taken."}, boxes.messages());
    const Poco::JSON::Array::Ptr sent = sentFields();
    ASSERT_TRUE(sent);
    // sentFields reads the latest submission, so this is the corrected address and not the refused
    // one.
    EXPECT_EQ("free@example.com", sent->getObject(0)->getValue<std::string>("Values"));
}

} // namespace
