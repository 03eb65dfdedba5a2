#include "CloudTestSupport.h"
#include "TaskWaiter.h"

#include "net/WebDialogFields.h"

#include <Poco/Exception.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using Zida::ContentManager;
using Zida::WebDialogField;
using Zida::WebDialogFields;

namespace {

Poco::JSON::Object::Ptr field(const std::string& id, const std::string& type)
{
    Poco::JSON::Object::Ptr object = new Poco::JSON::Object;
    object->set("ID", id);
    object->set("Type", type);
    object->set("Name", "Name of " + id);
    object->set("Description", "");
    object->set("Values", "");
    return object;
}

// A dialog of an e-mail and a password field.
Poco::JSON::Object::Ptr credentialsDialog(const std::string& title)
{
    // The order matters: filled() writes the mail to index 0 and the password to index 1, and
    // sentValue() reads the submission by the same positions.
    Poco::JSON::Array::Ptr fields = new Poco::JSON::Array;
    fields->add(field("mail", "EMail"));
    fields->add(field("pass", "Password"));
    Poco::JSON::Object::Ptr dialog = new Poco::JSON::Object;
    dialog->set("title", title);
    dialog->set("iconURL", "");
    dialog->set("buttonText", "OK");
    dialog->set("fieldItems", fields);
    return dialog;
}

// Keeps the order of the fields, so comparing the result checks both which fields came and where
// they stand.
std::vector<std::string> fieldIds(const WebDialogFields& fields)
{
    std::vector<std::string> ids;
    for (const WebDialogField& each : fields.fields)
        ids.push_back(each.id);
    return ids;
}

class ServerDialog : public VornTest::CloudManager {
protected:
    ServerDialog()
    {
        // The four dialogs have the same fields, so the title, such as "Title of Unlock", is what
        // tells one from another.
        standIn.editAccount([](VornTest::ServiceAccount& account) {
            for (const char* name : {"Register", "Unlock", "RequestResetPassword", "ExecuteResetPassword"})
                account.dialogs[name] = credentialsDialog(std::string("Title of ") + name);
        });
    }

    // Prepares the dialog as the dialog window does and returns the key that
    // the task reports.
    std::string prepare(const std::string& name)
    {
        // The waiter is created before the task is started, so that even a task that ends at once
        // does so within its lifetime.
        VornTest::TaskWaiter waiter(manager(), ContentManager::TASK_PREPARE_DIALOG);
        manager().prepareDialog(name);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot
        // stand in a function that returns a string.
        EXPECT_TRUE(waiter.waitForEnd());
        EXPECT_FALSE(waiter.taskFailed()) << waiter.taskResultText();
        return waiter.taskResultText();
    }

    // Sends the fields; the failure text when the task failed, else the
    // service's answer.
    std::string execute(const WebDialogFields& fields, bool* failed = nullptr)
    {
        // Unlike prepare(), a failed task is not a test failure here: the outcome goes to the
        // caller through failed, which may be null when nobody asks.
        VornTest::TaskWaiter waiter(manager(), ContentManager::TASK_EXECUTE_DIALOG);
        manager().executeDialog(fields);
        EXPECT_TRUE(waiter.waitForEnd());
        if (failed)
            *failed = waiter.taskFailed();
        return waiter.taskResultText();
    }

    // Prepares a new dialog on each call, since a key is good for one fetch. The positions hold as
    // long as no label is put in front: with a stored login and a non-empty reset answer, index 0
    // of ExecuteResetPassword would be the label and not the mail.
    WebDialogFields filled(const std::string& name, const std::string& mail, const std::string& password)
    {
        WebDialogFields fields = manager().getDialogFields(prepare(name));
        fields.fields.at(0).values = mail;
        fields.fields.at(1).values = password;
        return fields;
    }

    std::vector<Poco::JSON::Object::Ptr> submissions() const { return standIn.accountCopy().dialogSubmissions; }

    static std::string sentValue(const Poco::JSON::Object::Ptr& submission, unsigned index)
    {
        return submission->getArray("fieldItems")->getObject(index)->getValue<std::string>("Values");
    }
};

TEST_F(ServerDialog, aPreparedDialogIsFetchedOnceByItsKey)
{
    // The key is the dialog's name and a number. After the fetch the same name gets Register_0
    // again, so the number is not a running count of prepared dialogs.
    const std::string key = prepare("Register");
    EXPECT_EQ(key, "Register_0");
    const WebDialogFields fields = manager().getDialogFields(key);
    EXPECT_EQ(fields.dialogName, "Register");
    EXPECT_EQ(fields.dialogTitle, "Title of Register");
    EXPECT_EQ(fieldIds(fields), (std::vector<std::string>{"mail", "pass"}));
    EXPECT_THROW(manager().getDialogFields(key), Poco::Exception);
    EXPECT_EQ(prepare("Register"), "Register_0");
}

TEST_F(ServerDialog, dialogsWaitingTogetherGetDistinctKeys)
{
    // The number is shared between names: Unlock gets 1 although no other Unlock is waiting.
    // Fetching in reverse order then shows that the key selects the dialog, not the order of
    // preparation.
    EXPECT_EQ(prepare("Register"), "Register_0");
    EXPECT_EQ(prepare("Unlock"), "Unlock_1");
    EXPECT_EQ(manager().getDialogFields("Unlock_1").dialogName, "Unlock");
    EXPECT_EQ(manager().getDialogFields("Register_0").dialogName, "Register");
}

TEST_F(ServerDialog, anUnknownKeyNamesItself)
{
    try {
        manager().getDialogFields("Nothing_0");
        FAIL() << "no exception";
    } catch (const Poco::Exception& error) {
        EXPECT_EQ(error.message(), "Unknown dialogId: Nothing_0");
    }
}

TEST_F(ServerDialog, aServiceErrorFailsThePreparationAndParksNothing)
{
    // The waiter is used directly because prepare() expects the task to succeed.
    standIn.failOperation("dialog", VornTest::ServiceStandIn::serviceError(500, "Dialogs are closed"));
    VornTest::TaskWaiter waiter(manager(), ContentManager::TASK_PREPARE_DIALOG);
    manager().prepareDialog("Register");
    ASSERT_TRUE(waiter.waitForEnd());
    EXPECT_TRUE(waiter.taskFailed());
    EXPECT_EQ(waiter.taskResult(), ContentManager::ContentTaskResult::Failed);
    EXPECT_NE(waiter.taskResultText().find("Dialogs are closed"), std::string::npos) << waiter.taskResultText();
    // Register_0 is the key that a successful preparation would have reported, so the exception
    // shows that nothing was left under it.
    EXPECT_THROW(manager().getDialogFields("Register_0"), Poco::Exception);
}

TEST_F(ServerDialog, resettingWithoutAStoredLoginPreparesPlainly)
{
    const WebDialogFields fields = manager().getDialogFields(prepare("ExecuteResetPassword"));
    EXPECT_EQ(fieldIds(fields), (std::vector<std::string>{"mail", "pass"}));
    // Without a stored login there is no address to request a mail for, so preparing submits
    // nothing.
    EXPECT_TRUE(submissions().empty());
}

TEST_F(ServerDialog, resettingTheStoredLoginRequestsTheMailAndShowsTheAnswer)
{
    signIn();
    standIn.editAccount([](VornTest::ServiceAccount& account) {
        account.dialogAnswers["RequestResetPassword"] = "We sent you a mail.";
    });
    // With a stored login, this one preparation does two things: it submits RequestResetPassword
    // with that login and then loads the dialog asked for.
    const WebDialogFields fields = manager().getDialogFields(prepare("ExecuteResetPassword"));

    const auto sent = submissions();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->getValue<std::string>("dialog"), "RequestResetPassword");
    EXPECT_EQ(sent[0]->getArray("fieldItems")->getObject(0)->getValue<std::string>("ID"), "EMail");
    EXPECT_EQ(sentValue(sent[0], 0), standIn.accountCopy().user);
    // An ASSERT, because the next lines read the first element and need it to exist.
    ASSERT_EQ(fieldIds(fields), (std::vector<std::string>{"requestLabel", "mail", "pass"}));
    EXPECT_EQ(fields.fields[0].type, WebDialogField::Label);
    EXPECT_EQ(fields.fields[0].name, "We sent you a mail.");
}

TEST_F(ServerDialog, anEmptyResetAnswerAddsNoLabel)
{
    signIn();
    standIn.editAccount([](VornTest::ServiceAccount& account) { account.dialogAnswers["RequestResetPassword"] = ""; });
    const WebDialogFields fields = manager().getDialogFields(prepare("ExecuteResetPassword"));
    // The request still goes out once; it is just its empty answer that leaves the dialog without
    // a label in front.
    EXPECT_EQ(submissions().size(), 1u);
    EXPECT_EQ(fieldIds(fields), (std::vector<std::string>{"mail", "pass"}));
}

TEST_F(ServerDialog, filledFieldsGoBackAndTheAnswerIsTheResult)
{
    // Starts as true, so that the check for false also proves that execute() wrote the outcome.
    bool failed = true;
    EXPECT_EQ(execute(filled("Unlock", "me@example.com", "secret"), &failed), "Thank you, Unlock was received.");
    EXPECT_FALSE(failed);
    const auto sent = submissions();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->getValue<std::string>("dialog"), "Unlock");
    EXPECT_EQ(sentValue(sent[0], 0), "me@example.com");
    EXPECT_EQ(sentValue(sent[0], 1), "secret");
}

TEST_F(ServerDialog, registeringWithoutAPasswordStoresNoCredentials)
{
    bool failed = true;
    EXPECT_EQ(execute(filled("Register", "new@example.com", ""), &failed), "Thank you, Register was received.");
    EXPECT_FALSE(failed);
    EXPECT_EQ(rowCount("Accounts"), 0);
}

TEST_F(ServerDialog, aServiceErrorFailsTheExecution)
{
    // The fields must be prepared before the failure is set: loading and sending are both the
    // operation "dialog", so the preparation would fail as well.
    const WebDialogFields fields = filled("Unlock", "me@example.com", "secret");
    standIn.failOperation("dialog", VornTest::ServiceStandIn::serviceError(500, "Try again later"));
    bool failed = false;
    EXPECT_NE(execute(fields, &failed).find("Try again later"), std::string::npos);
    EXPECT_TRUE(failed);
}

TEST_F(ServerDialog, registeringSignsInWithTheNewCredentials)
{
    bool failed = true;
    // The submission itself is accepted, but the sign-in that follows is refused, and that fails
    // the whole task without leaving an account row.
    execute(filled("Register", "new@example.com", "secret"), &failed);
    EXPECT_TRUE(failed) << "the service does not know the account yet";
    EXPECT_EQ(rowCount("Accounts"), 0);

    standIn.editAccount([](VornTest::ServiceAccount& account) {
        account.user = "new@example.com";
        account.password = "secret";
    });
    // The dialog is prepared afresh, as the key of the first attempt has been used up.
    execute(filled("Register", "new@example.com", "secret"), &failed);
    EXPECT_FALSE(failed);
    EXPECT_EQ(manager().doGetUserCredentials(), "new@example.com");
}

TEST_F(ServerDialog, aPasswordResetSignsInWithTheAddressOfItsRequest)
{
    standIn.editAccount([](VornTest::ServiceAccount& account) {
        account.user = "me@example.com";
        account.password = "new secret";
    });
    bool failed = true;
    // The reset form is sent without an address. The sign-in needs the one given in an earlier
    // RequestResetPassword, and with none known the task ends well without signing in.
    execute(filled("ExecuteResetPassword", "", "new secret"), &failed);
    EXPECT_FALSE(failed) << "no address was requested, so there is no sign-in";
    EXPECT_EQ(rowCount("Accounts"), 0);

    // From here on the manager knows the address, which the next ExecuteResetPassword combines
    // with its own new password.
    execute(filled("RequestResetPassword", "me@example.com", ""), &failed);
    EXPECT_FALSE(failed);
    execute(filled("ExecuteResetPassword", "", "new secret"), &failed);
    EXPECT_FALSE(failed);
    EXPECT_EQ(manager().doGetUserCredentials(), "me@example.com");
}

struct DialogLogin {
    const char* name;
    bool signedIn;
};

// Found by GoogleTest through the argument's namespace, so that a failing case is reported by its
// name and not as raw bytes.
void PrintTo(const DialogLogin& dialog, std::ostream* out)
{
    *out << dialog.name;
}

class DialogClient : public ServerDialog, public ::testing::WithParamInterface<DialogLogin> {};

// The reset dialogs serve someone who cannot sign in; the others go out
// signed in when an account is stored.
TEST_P(DialogClient, signsInOnlyWhereTheDialogNeedsIt)
{
    signIn();
    prepare(GetParam().name);
    const auto loads = requestsOf("dialog");
    // Guards the call of back() below. More than one request is possible, because preparing
    // ExecuteResetPassword with a stored login also submits RequestResetPassword; the last one is
    // judged.
    ASSERT_FALSE(loads.empty());
    EXPECT_EQ(loads.back().headers.has("Authorization"), GetParam().signedIn);
}

// The dialog names double as test names, which may hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, DialogClient,
    ::testing::Values(DialogLogin{"Register", true}, DialogLogin{"Unlock", true},
        DialogLogin{"RequestResetPassword", false}, DialogLogin{"ExecuteResetPassword", false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
