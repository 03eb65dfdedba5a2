#include "CloudTestSupport.h"
#include "TaskRecorder.h"

#include "net/ContentHelperSOAP.h"

#include <memory>

using Zida::ContentManager;
using Zida::UserAction;

namespace {

class ActionTokens : public VornTest::CloudManager {
protected:
    // The manager stays updating, so that handing in a token starts no
    // update of its own and each test activates the tokens itself.
    ActionTokens()
    {
        // Only the sign-up token carries updateShops, so a request for shops can be traced to it;
        // the one shop added gives that refresh a row to store.
        standIn.editAccount([](VornTest::ServiceAccount& account) {
            account.actionTokens["SIGNUP"] = {{"action", "signup"}, {"email", "new@example.com"}, {"updateShops", "1"}};
            account.actionTokens["SIGNIN"] = {{"action", "signin"}, {"email", "known@example.com"}};
            account.actionTokens["GIFT01"] = {{"action", "gift"}, {"email", "gift@example.com"}};
            account.shops->add(VornTest::ServiceAccount::shopRecord(5, "Token Shop", false));
        });
    }

    // Works through the whole queue in one direct call. The client is owned here and lent as a raw
    // pointer, so it has to outlive the call.
    void activatePending()
    {
        const std::unique_ptr<Zida::ContentHelperSOAP> client(
            manager().createContentHelper(ContentManager::LoginWhenAvailable));
        manager().activatePendingActionTokens(client.get());
    }

    // Tokens in the order they were sent, taken from behind the first '=' of the request target:
    // "...json?actionToken=GIFT01" gives "GIFT01". Percent escapes are not decoded.
    std::vector<std::string> activated() const
    {
        std::vector<std::string> tokens;
        for (const auto& request : requestsOf("activate_action_token"))
            tokens.push_back(request.target.substr(request.target.find('=') + 1));
        return tokens;
    }

    // Keeps sign-in and registration requests only, so that tests can compare the exact list
    // whatever else the manager publishes.
    std::vector<UserAction::ActionType> dialogs() const
    {
        std::vector<UserAction::ActionType> types;
        for (const auto& action : actions) {
            if (action.type == UserAction::ShowSignIn || action.type == UserAction::ShowRegistration)
                types.push_back(action.type);
        }
        return types;
    }
};

} // namespace

TEST_F(ActionTokens, aTokenHandedInTwiceIsActivatedOnce)
{
    manager().activateActionToken("GIFT01");
    manager().activateActionToken("GIFT01");
    EXPECT_TRUE(manager().hasPendingActionTokens());
    activatePending();
    EXPECT_EQ(activated(), std::vector<std::string>{"GIFT01"});
    EXPECT_FALSE(manager().hasPendingActionTokens());
    EXPECT_TRUE(dialogs().empty());
}

TEST_F(ActionTokens, aSignUpTokenWithoutAccountRefreshesShopsAndAsksForTheRegistration)
{
    manager().activateActionToken("SIGNUP");
    activatePending();
    EXPECT_EQ(dialogs(), std::vector<UserAction::ActionType>{UserAction::ShowRegistration});
    EXPECT_EQ(manager().getDisplayUserCredentials(), "new@example.com");
    // The refresh happens once and stores the fixture's single shop.
    EXPECT_EQ(requestsOf("shops").size(), 1u);
    EXPECT_EQ(rowCount("Shops"), 1);
}

TEST_F(ActionTokens, aSignInTokenAsksForTheSignInDialog)
{
    manager().activateActionToken("SIGNIN");
    activatePending();
    EXPECT_EQ(dialogs(), std::vector<UserAction::ActionType>{UserAction::ShowSignIn});
    EXPECT_EQ(manager().getDisplayUserCredentials(), "known@example.com");
    EXPECT_TRUE(requestsOf("shops").empty());
}

TEST_F(ActionTokens, withAStoredAccountTokensAreOnlyActivated)
{
    // The same token as in the registration test, so the stored account alone accounts for the
    // missing dialog and shop refresh, and for the user name staying as it was.
    signIn();
    manager().activateActionToken("SIGNUP");
    activatePending();
    EXPECT_EQ(activated(), std::vector<std::string>{"SIGNUP"});
    EXPECT_TRUE(dialogs().empty());
    EXPECT_EQ(manager().getDisplayUserCredentials(), standIn.accountCopy().user);
    EXPECT_TRUE(requestsOf("shops").empty());
}

TEST_F(ActionTokens, aFailingTokenIsDroppedAndTheOthersStillCount)
{
    manager().activateActionToken("NOSUCH");
    manager().activateActionToken("SIGNIN");
    activatePending();
    EXPECT_EQ(activated(), (std::vector<std::string>{"NOSUCH", "SIGNIN"}));
    EXPECT_EQ(dialogs(), std::vector<UserAction::ActionType>{UserAction::ShowSignIn});

    // A second pass sends nothing more: the count stays at two, so the failed token was not kept
    // for another try.
    activatePending();
    EXPECT_EQ(activated().size(), 2u);
}

TEST_F(ActionTokens, areSentAsAQueryParameterAsTheyCame)
{
    // Unescaped, '&' would end the parameter's value early; it has to arrive as %26, and '=' as
    // %3D.
    manager().activateActionToken("A&B=C");
    activatePending();
    const auto requests = requestsOf("activate_action_token");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/api2/activate_action_token.json?actionToken=A%26B%3DC");
}

class RedeemCode : public VornTest::CloudManager {
protected:
    RedeemCode()
    {
        manager().setStatus(ContentManager::Ready);
        standIn.editAccount([](VornTest::ServiceAccount& account) {
            account.redeemCodes["GIFT42"] = "Your code was redeemed.";
        });
    }

    // The recorder exists before the task starts, so that even a quick end is caught.
    VornTest::TaskRecorder::Outcome redeem(const std::string& code, const std::string& projectId)
    {
        VornTest::TaskRecorder tasks(manager());
        manager().redeemCode(code, projectId);
        return tasks.waitFor(ContentManager::TASK_REDEEM_CODE);
    }
};

TEST_F(RedeemCode, aValidCodeSucceedsWithTheServiceMessage)
{
    const auto outcome = redeem("GIFT42", "12");
    EXPECT_FALSE(outcome.failed);
    EXPECT_EQ(outcome.result, Zida::ContentTask::Succeeded);
    EXPECT_EQ(outcome.message, "Your code was redeemed.");
    const auto requests = requestsOf("redeem_code");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(bodyOf(requests[0])->getValue<std::string>("code"), "GIFT42");
    EXPECT_EQ(bodyOf(requests[0])->getValue<std::string>("projectID"), "12");
}

TEST_F(RedeemCode, aRefusedCodeEndsWithResultThreeAndTheMessage)
{
    // A refusal is an answer, not a failure: the task ends as Finished instead of Succeeded and
    // carries the service's message.
    const auto outcome = redeem("'; DROP TABLE Items; --", "");
    EXPECT_FALSE(outcome.failed);
    EXPECT_EQ(outcome.result, Zida::ContentTask::Finished);
    EXPECT_EQ(outcome.message, "This code is not valid.");
    EXPECT_EQ(manager().status(), ContentManager::Ready);
}

TEST_F(RedeemCode, aServiceErrorFailsTheTask)
{
    // The code itself is valid, so the failure can only come from the service's error.
    standIn.failOperation("redeem_code", VornTest::ServiceStandIn::serviceError(500, "Redeeming is closed"));
    const auto outcome = redeem("GIFT42", "");
    EXPECT_TRUE(outcome.failed);
    EXPECT_NE(outcome.failure.find("Redeeming is closed"), std::string::npos) << outcome.failure;
}

TEST_F(RedeemCode, anIncompatibleApplicationSendsNothing)
{
    // GIFT42 would be accepted otherwise; the version status alone keeps the request from being
    // sent.
    standIn.editAccount([](VornTest::ServiceAccount& account) { account.versionStatus = "Incompatible"; });
    const auto outcome = redeem("GIFT42", "");
    EXPECT_TRUE(outcome.failed);
    EXPECT_EQ(outcome.exceptionName, "ContentSoftwareUpdateRequiredException");
    EXPECT_TRUE(requestsOf("redeem_code").empty());
}
