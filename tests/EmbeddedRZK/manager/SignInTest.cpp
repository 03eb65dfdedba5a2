/*
 * Checks how the manager signs in to the service and keeps the account between runs. A password is
 * exchanged once for tokens, the tokens go into the Accounts row of the catalogue, and later
 * clients use the access token or renew it with the refresh token shortly before it expires. The
 * helpers read that row directly by SQL and decode the recorded token requests, so both ends of
 * the exchange are compared with what the manager reports. Further tests cover refused and
 * unreadable answers, renewals from several threads, rows of an older format, a change of account
 * and the task behind the sign-in dialog.
 */
#include "CloudTestSupport.h"
#include "HeldCatalogue.h"

#include "item/ContentItem.h"
#include "manager/AuthToken.h"
#include "net/ContentHelperSOAP.h"
#include "net/Encryptor.h"

#include <Poco/Crypto/Cipher.h>
#include <Poco/Data/LOB.h>
#include <Poco/Data/Session.h>
#include <Poco/Data/Statement.h>
#include <Poco/Delegate.h>
#include <Poco/Net/HTMLForm.h>
#include <Poco/Net/NetException.h>
#include <Poco/NObserver.h>
#include <Poco/Nullable.h>
#include <Poco/TaskNotification.h>
#include <Poco/Thread.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

using namespace Poco::Data::Keywords;

namespace {

using VornTest::ServiceAccount;
using VornTest::StandInReply;
using VornTest::StandInRequest;
using Zida::ContentHelperSOAP;
using Zida::ContentManager;
using Zida::UserAction;

// The account row as the catalogue holds it.
struct AccountRow {
    std::string login;
    // The protected password of the old format, a mark followed by encrypted bytes. It is empty
    // once the row holds tokens.
    std::string auth;
    std::string tokenType;
    std::string accessToken;
    std::string refreshToken;
    // Seconds since the epoch, as in Poco::Timestamp::epochTime(); a null column is read as 0 too.
    Poco::Int64 expiresAt = 0;
};

class SignIn : public VornTest::CloudManager {
protected:
    // Takes ownership of the raw pointer that the manager returns; null means that the client was
    // refused.
    std::unique_ptr<ContentHelperSOAP> create(ContentManager::LoginType login)
    {
        return std::unique_ptr<ContentHelperSOAP>(manager().createContentHelper(login));
    }

    // Counts by kind, so that a test is not disturbed by other actions that the same step may
    // cause.
    int actionsOf(UserAction::ActionType type) const
    {
        int count = 0;
        for (const auto& action : actions)
            count += action.type == type ? 1 : 0;
        return count;
    }

    AccountRow accountRow()
    {
        // A row holds either the old password or the tokens, so some columns may be null. Nullable
        // lets the query read them, and the row below turns null into empty text or 0.
        Poco::Nullable<std::string> login, tokenType, accessToken, refreshToken;
        Poco::Nullable<Poco::Data::BLOB> auth;
        Poco::Nullable<Poco::Int64> expiresAt;
        Poco::Data::Session session(manager().getSession());
        session << "SELECT login, auth, token_type, access_token, refresh_token, expires_at FROM Accounts "
                   "WHERE type='zimbrel'",
            into(login), into(auth), into(tokenType), into(accessToken), into(refreshToken), into(expiresAt), now;
        AccountRow row;
        row.login = login.isNull() ? "" : login.value();
        // Copied by length, because encrypted bytes may contain a zero that would cut a C string
        // short.
        if (!auth.isNull())
            row.auth.assign(reinterpret_cast<const char*>(auth.value().rawContent()), auth.value().size());
        row.tokenType = tokenType.isNull() ? "" : tokenType.value();
        row.accessToken = accessToken.isNull() ? "" : accessToken.value();
        row.refreshToken = refreshToken.isNull() ? "" : refreshToken.value();
        row.expiresAt = expiresAt.isNull() ? 0 : expiresAt.value();
        return row;
    }

    // The fields of a token request in the order sent.
    static Poco::Net::NameValueCollection formOf(const StandInRequest& request)
    {
        std::istringstream body(request.body);
        // A form made this way expects URL encoding, so read() splits the body at & and = and
        // decodes the escapes.
        Poco::Net::HTMLForm form;
        form.read(body);
        Poco::Net::NameValueCollection fields;
        for (const auto& field : form)
            fields.add(field.first, field.second);
        return fields;
    }

    // Names without values, in the order sent: comparing the list shows a missing, an additional
    // and a misplaced field alike.
    static std::vector<std::string> fieldNames(const StandInRequest& request)
    {
        std::vector<std::string> names;
        for (const auto& field : formOf(request))
            names.push_back(field.first);
        return names;
    }

    ServiceAccount account() const { return standIn.accountCopy(); }

    void rotateTokens()
    {
        standIn.editAccount([](ServiceAccount& a) { a.rotateTokens = true; });
    }

    // A second manager on the same status folder, as the next run finds it.
    std::unique_ptr<ContentManager> nextRun()
    {
        // The paths and addresses are set before the catalogue is opened, and Ready comes last: a
        // manager that is still initialising reports no account. The fixture's own manager stays
        // alive beside this one.
        auto next = std::make_unique<ContentManager>();
        next->setStatusPath(fixture.statusPath());
        next->setContentPath(fixture.dir.file("Downloads"));
        next->setServiceURL(standIn.baseURL());
        next->setTokenURL(standIn.tokenURL());
        next->initDataBase();
        next->setStatus(ContentManager::Ready);
        return next;
    }
};

TEST_F(SignIn, aPasswordSignInStoresTheTokenButNeverThePassword)
{
    manager().setStatus(ContentManager::Ready);
    // Sets a filter other than the one expected afterwards, and the recorded changes are cleared,
    // so that both checks at the end see the effect of the sign-in alone.
    manager().setFilter(ContentManager::FilterAll);
    changes.clear();
    // Taken before the sign-in as the lower bound of the expiry. The token lives 3600 seconds: a
    // sign-in that begins at 1000 and is checked at 1002 must have stored a time from 4600 to
    // 4602.
    const Poco::Int64 before = Poco::Timestamp().epochTime();
    manager().setUserCredentials(account().user, account().password);

    const auto requests = tokenRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].headers.get("Content-Type"), "application/x-www-form-urlencoded");
    // The whole list is compared, so an added field or another order would fail as well.
    EXPECT_EQ(fieldNames(requests[0]), (std::vector<std::string>{"client_id", "client_secret", "scope",
                                           "access_type", "grant_type", "username", "password"}));
    const Poco::Net::NameValueCollection form = formOf(requests[0]);
    EXPECT_EQ(form.get("client_id").size(), 42u);
    EXPECT_EQ(form.get("client_secret").size(), 44u);
    // npos means that no character lies outside the base64 alphabet. Length and alphabet are
    // checked and not the value itself.
    EXPECT_EQ(form.get("client_secret").find_first_not_of(
                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
        std::string::npos);
    EXPECT_EQ(form.get("scope"), "products");
    EXPECT_EQ(form.get("access_type"), "offline");
    EXPECT_EQ(form.get("grant_type"), "password");
    EXPECT_EQ(form.get("username"), account().user);
    EXPECT_EQ(form.get("password"), account().password);

    const AccountRow row = accountRow();
    EXPECT_EQ(row.login, account().user);
    // The column that held the password in the old format has to stay empty.
    EXPECT_EQ(row.auth, "");
    EXPECT_EQ(row.tokenType, "Bearer");
    EXPECT_EQ(row.accessToken, "access-token-1");
    EXPECT_EQ(row.refreshToken, "refresh-token-1");
    EXPECT_GE(row.expiresAt, before + 3600);
    EXPECT_LE(row.expiresAt, Poco::Timestamp().epochTime() + 3600);
    EXPECT_TRUE(manager().hasUserCredentials());
    EXPECT_EQ(actionsOf(UserAction::CredentialsStored), 1);
    EXPECT_EQ(manager().filter(), ContentManager::FilterVisible);
    EXPECT_TRUE(changes.empty()) << "the filter is reset without a list reset";

    const auto client = create(ContentManager::LoginRequired);
    ASSERT_NE(client, nullptr);
    // The new client logs in with the token from the row, which shows that the stored token is
    // really put to use.
    EXPECT_EQ(requestsOf("login").at(0).headers.get("Authorization", ""), "Bearer access-token-1");
}

struct RefusedAnswer {
    const char* name;
    StandInReply reply;
    // The HTTP status when the refusal can be read as JSON, else 0. A 403 with a JSON body gives
    // 403, while a 401 with an HTML page gives 0, as does a 200 whose content is no usable token.
    int code;
    // A part of the expected text; the test searches for it, so the error may say more.
    const char* message;
};

class RefusedSignIn : public SignIn, public ::testing::WithParamInterface<RefusedAnswer> {};

TEST_P(RefusedSignIn, failsWithAClearErrorAndChangesNothing)
{
    standIn.route("/Token", GetParam().reply);
    try {
        manager().setUserCredentials(account().user, account().password);
        FAIL() << "no exception";
    } catch (const Poco::Net::NetException& error) {
        EXPECT_EQ(error.code(), GetParam().code);
        EXPECT_NE(error.message().find(GetParam().message), std::string::npos) << error.message();
    }
    EXPECT_EQ(rowCount("Accounts"), 0);
    EXPECT_FALSE(manager().hasUserCredentials());
    EXPECT_EQ(actionsOf(UserAction::CredentialsStored), 0);
    // Without a stored account nothing is sent signed in.
    EXPECT_FALSE(create(ContentManager::LoginWhenAvailable)->headers.has("Authorization"));
}

// Complete except for the access token, so that the missing field is the one thing to complain
// about.
const char* const WITHOUT_ACCESS_TOKEN =
    R"({"token_type":"Bearer","expires_in":3600,"refresh_token":"r","userName":"u"})";
// Has every field, but the expiry is a word where a number of seconds belongs.
const char* const TEXT_EXPIRY =
    R"({"token_type":"Bearer","access_token":"a","expires_in":"soon","refresh_token":"r","userName":"u"})";

// The text comes from the best source the reply offers: the error description, else the name of
// the HTTP status such as "Forbidden", and for a 200 the reason why the content is no token.
INSTANTIATE_TEST_SUITE_P(Answers, RefusedSignIn,
    ::testing::Values(
        RefusedAnswer{"wrongPassword",
            VornTest::standInReply(400, R"({"error":"invalid_grant","error_description":"Wrong password."})"),
            400, "Wrong password."},
        RefusedAnswer{"refusalWithoutDescription", VornTest::standInReply(403, R"({"error":"denied"})"), 403,
            "Forbidden"},
        RefusedAnswer{"unauthorizedPage", VornTest::standInReply(401, "<html>no</html>", "text/html"), 0,
            "Unauthorized"},
        RefusedAnswer{"pageInsteadOfToken", VornTest::standInReply(200, "<html>hello</html>", "text/html"), 0,
            "unreadable answer: the answer is not valid JSON"},
        RefusedAnswer{"emptyAnswer", VornTest::standInReply(200, ""), 0,
            "unreadable answer: the answer is not valid JSON"},
        RefusedAnswer{"arrayAnswer", VornTest::standInReply(200, "[1,2]"), 0, "not a JSON object"},
        RefusedAnswer{"missingAccessToken", VornTest::standInReply(200, WITHOUT_ACCESS_TOKEN), 0,
            "\"access_token\" is missing"},
        RefusedAnswer{"expiryNotANumber", VornTest::standInReply(200, TEXT_EXPIRY), 0, "\"expires_in\""},
        RefusedAnswer{"serverError", VornTest::standInReply(500, "{}"), 500, "Internal Server Error"}),
    [](const ::testing::TestParamInfo<RefusedAnswer>& info) { return std::string(info.param.name); });

TEST_F(SignIn, theConfiguredClientIdentityIsSentAndTheDefaultsComeBack)
{
    // Has to be read before the identity is replaced, as it is both the value to restore and the
    // one to compare with.
    const Zida::OAuthClientIdentity defaults = Zida::OAuthClientIdentity::defaults();
    Zida::configureOAuthClient({"issued-client", "issued-secret"});
    manager().setUserCredentials(account().user, account().password);
    // The identity is set by a free function and not on the manager, so it is put back here for
    // the second sign-in and for the tests that follow.
    Zida::configureOAuthClient(defaults);
    manager().setUserCredentials(account().user, account().password);

    const auto requests = tokenRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(formOf(requests[0]).get("client_id"), "issued-client");
    EXPECT_EQ(formOf(requests[0]).get("client_secret"), "issued-secret");
    EXPECT_EQ(formOf(requests[1]).get("client_id"), defaults.id);
    EXPECT_EQ(formOf(requests[1]).get("client_secret"), defaults.secret);
}

TEST_F(SignIn, theTokenSurvivesTheRunAndIsUsedAsStored)
{
    signIn();
    const AccountRow stored = accountRow();
    const auto next = nextRun();
    standIn.editAccount([](ServiceAccount& a) { a.requireAuthorization = true; });

    const std::unique_ptr<ContentHelperSOAP> client(next->createContentHelper(ContentManager::LoginRequired));
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->headers.get("Authorization"), "Bearer access-token-1");
    // The stored token has time left and is used as it is; neither a password nor a refresh token
    // is sent.
    EXPECT_TRUE(tokenRequests().empty());
    EXPECT_EQ(next->getDisplayUserCredentials(), stored.login);
}

struct Lifetime {
    // Seconds that the stored token has left when the test begins; a negative number has already
    // expired.
    int expiresIn;
    bool renewed;
};

class TokenLifetime : public SignIn, public ::testing::WithParamInterface<Lifetime> {};

TEST_P(TokenLifetime, aTokenWithLessThanAMinuteLeftIsRenewedFirst)
{
    // Stores a token with this remaining life and sends no token request, so the ones counted
    // below belong to the renewal.
    signIn(GetParam().expiresIn);
    rotateTokens();
    standIn.editAccount([](ServiceAccount& a) { a.requireAuthorization = true; });

    const auto client = create(ContentManager::LoginRequired);
    ASSERT_NE(client, nullptr);
    const auto requests = tokenRequests();
    if (!GetParam().renewed) {
        EXPECT_TRUE(requests.empty());
        EXPECT_EQ(client->headers.get("Authorization"), "Bearer access-token-1");
        return;
    }
    ASSERT_EQ(requests.size(), 1u);
    // A renewal sends fewer fields than a password sign-in: neither the client secret nor the
    // scope is part of it.
    EXPECT_EQ(fieldNames(requests[0]), (std::vector<std::string>{"client_id", "grant_type", "refresh_token"}));
    EXPECT_EQ(formOf(requests[0]).get("grant_type"), "refresh_token");
    EXPECT_EQ(formOf(requests[0]).get("refresh_token"), "refresh-token-1");
    EXPECT_EQ(client->headers.get("Authorization"), "Bearer access-token-2");
    const AccountRow row = accountRow();
    // The new pair has to be stored as a whole. A service that changes its refresh tokens would
    // refuse the old one at the next renewal.
    EXPECT_EQ(row.accessToken, "access-token-2");
    EXPECT_EQ(row.refreshToken, "refresh-token-2");
    // The expiry was computed a moment before this line reads the clock, so five seconds are
    // allowed. Renewed at 1000 and checked at 1002, the row holds 4600, and the bound is 4597.
    EXPECT_GE(row.expiresAt, Poco::Timestamp().epochTime() + 3600 - 5);
}

// 61 and 59 lie on either side of the minute. Exactly 60 is left out, because the time the test
// itself takes would decide the outcome.
INSTANTIATE_TEST_SUITE_P(Lifetimes, TokenLifetime,
    ::testing::Values(Lifetime{3600, false}, Lifetime{61, false}, Lifetime{59, true}, Lifetime{0, true},
        Lifetime{-30, true}));

struct RenewalFailure {
    const char* name;
    StandInReply reply;
    ContentManager::CloudStatus cloudStatus;
    UserAction::ActionType action;
};

class FailedRenewal : public SignIn, public ::testing::WithParamInterface<RenewalFailure> {};

TEST_P(FailedRenewal, setsTheCloudStatusAsksTheUserAndKeepsTheOldToken)
{
    // Thirty seconds are less than the minute a token must have left, so the next client has to
    // renew first.
    signIn(30);
    standIn.route("/Token", GetParam().reply);

    EXPECT_THROW(create(ContentManager::LoginRequired), Poco::Net::NetException);
    EXPECT_EQ(manager().cloudStatus(), GetParam().cloudStatus);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].type, GetParam().action);
    // The failed renewal ends the creation before any login is sent, although the old token would
    // still be valid for some seconds.
    EXPECT_TRUE(requestsOf("login").empty());
    // Both old tokens must survive the failure, since a service that was just unavailable may
    // accept them later.
    EXPECT_EQ(accountRow().accessToken, "access-token-1");
    EXPECT_EQ(accountRow().refreshToken, "refresh-token-1");

    // The next client tries again with the same refresh token.
    standIn.route("/Token", VornTest::standInReply(404, "{}"));
    EXPECT_THROW(create(ContentManager::LoginRequired), Poco::Net::NetException);
    // at(1) is the second token request. That it carries the same refresh token shows that the
    // failure did not use it up.
    EXPECT_EQ(formOf(tokenRequests().at(1)).get("refresh_token"), "refresh-token-1");
}

// A refusal that can be read as JSON means that the user has to sign in again. The 503 and the 401
// with an HTML page say nothing reliable about the token, so they count as the service being
// offline.
INSTANTIATE_TEST_SUITE_P(Answers, FailedRenewal,
    ::testing::Values(
        RenewalFailure{"revokedRefreshToken",
            VornTest::standInReply(400, R"({"error":"invalid_grant","error_description":"Token revoked."})"),
            ContentManager::CloudSignInRenewal, UserAction::SignInFailed},
        RenewalFailure{"serviceDown", VornTest::standInReply(503, "{}"), ContentManager::CloudOffline,
            UserAction::ServiceError},
        RenewalFailure{"unreadableRefusal", VornTest::standInReply(401, "<html>no</html>", "text/html"),
            ContentManager::CloudOffline, UserAction::ServiceError}),
    [](const ::testing::TestParamInfo<RenewalFailure>& info) { return std::string(info.param.name); });

TEST_F(SignIn, aRefreshTokenRevokedAtTheServiceAsksForANewSignIn)
{
    signIn(30);
    standIn.editAccount([](ServiceAccount& a) { a.refreshToken = "issued-elsewhere"; });
    try {
        create(ContentManager::LoginRequired);
        FAIL() << "no exception";
    } catch (const Poco::Net::NetException& error) {
        // The status of a readable refusal, which is what leads to the renewal state below and not
        // to offline.
        EXPECT_EQ(error.code(), 400);
    }
    EXPECT_EQ(manager().cloudStatus(), ContentManager::CloudSignInRenewal);
    EXPECT_EQ(actionsOf(UserAction::SignInFailed), 1);
}

TEST_F(SignIn, concurrentClientsShareOneRenewal)
{
    signIn(30);
    rotateTokens();
    standIn.setDelay(Poco::Timespan(0, 200000)); // keeps the renewal open while the others arrive

    const int clients = 8;
    // Sized before the threads start. Each thread writes to its own element, so the vector needs
    // no lock.
    std::vector<std::string> headers(clients);
    std::vector<std::thread> threads;
    // All clients start together, so that several find the token due
    // before the first renewal takes the token lock.
    std::mutex startLock;
    std::condition_variable startSignal;
    int waiting = 0;
    for (int i = 0; i < clients; ++i) {
        threads.emplace_back([&, i] {
            {
                // The first seven threads wait here; the eighth raises the count to 8 and wakes
                // them. The condition is checked under the lock, so neither a spurious wake-up nor
                // a thread that comes late can upset the start.
                std::unique_lock<std::mutex> lock(startLock);
                if (++waiting == clients)
                    startSignal.notify_all();
                else
                    startSignal.wait(lock, [&] { return waiting == clients; });
            }
            // An exception that left the thread would end the whole process. Its text is stored
            // instead and then shows up in the comparison below.
            try {
                const auto client = create(ContentManager::LoginRequired);
                headers[i] = client ? client->headers.get("Authorization", "") : "no client";
            } catch (const Poco::Exception& error) {
                headers[i] = error.displayText();
            }
        });
    }
    // The results are read after this loop, when no thread writes to them any more.
    for (auto& thread : threads)
        thread.join();

    // One request for eight clients: those that waited have to notice that the token was renewed
    // meanwhile. With rotation on, a second renewal would also have moved the token on to
    // access-token-3.
    EXPECT_EQ(tokenRequests().size(), 1u);
    for (const auto& header : headers)
        EXPECT_EQ(header, "Bearer access-token-2");
}

TEST_F(SignIn, anAccountRowOfTheOldFormatIsTurnedIntoTokens)
{
    // Builds what the old format stored: the mark "VRZ1" and the encrypted password. ENC_NONE
    // leaves the cipher's raw bytes without a text encoding, so the value is stored as a BLOB with
    // its length.
    const std::string protectedPassword =
        "VRZ1" + Zida::Encryptor::defaultCipher()->encryptString(account().password, Poco::Crypto::Cipher::ENC_NONE);
    {
        Poco::Data::BLOB auth(reinterpret_cast<const unsigned char*>(protectedPassword.data()),
            protectedPassword.size());
        Poco::Data::Session session(manager().getSession());
        // bind() copies the temporary login, while useRef() refers to auth, which therefore has to
        // live until now has executed the statement. The block ends the session before the next
        // manager opens the catalogue.
        session << "INSERT INTO Accounts (type, login, auth) VALUES ('zimbrel', ?, ?)", bind(account().user),
            useRef(auth), now;
    }
    const auto next = nextRun();
    const std::unique_ptr<ContentHelperSOAP> client(next->createContentHelper(ContentManager::LoginRequired));
    ASSERT_NE(client, nullptr);

    const auto requests = tokenRequests();
    ASSERT_EQ(requests.size(), 1u);
    // The old row holds no token, so the password is decrypted and sent this one time.
    EXPECT_EQ(formOf(requests[0]).get("grant_type"), "password");
    EXPECT_EQ(formOf(requests[0]).get("password"), account().password);
    const AccountRow row = accountRow();
    // The stored password has to go once the tokens are there.
    EXPECT_EQ(row.auth, "");
    EXPECT_EQ(row.accessToken, "access-token-1");
    EXPECT_EQ(client->headers.get("Authorization"), "Bearer access-token-1");
}

TEST_F(SignIn, aDamagedOldFormatRowStillLetsTheLibraryStartAndAsksForASignIn)
{
    {
        Poco::Data::Session session(manager().getSession());
        // Bears the mark of the old format, but what follows was not produced by the cipher and
        // cannot give back a password.
        session << "INSERT INTO Accounts (type, login, auth) VALUES ('zimbrel', ?, 'VRZ1damaged')",
            bind(account().user), now;
    }
    // Must succeed in spite of the damaged row: the problem is to surface when a client needs the
    // account, not when the library starts.
    const auto next = nextRun();
    // Records the actions of the second manager, to which this test subscribes itself.
    struct ActionLog {
        std::vector<UserAction> seen;
        void onAction(const void*, const UserAction& action) { seen.push_back(action); }
    } log;
    next->userActionRequired += Poco::delegate(&log, &ActionLog::onAction);
    // The delete frees the client if none of the expected exceptions comes.
    EXPECT_THROW(delete next->createContentHelper(ContentManager::LoginRequired), Poco::Net::NetException);
    // log is declared after next and destroyed before it, so the manager must not keep a delegate
    // that refers to it.
    next->userActionRequired -= Poco::delegate(&log, &ActionLog::onAction);
    ASSERT_EQ(log.seen.size(), 1u);
    EXPECT_EQ(log.seen[0].type, UserAction::SignInFailed);
}

class AccountSwitch : public SignIn {
protected:
    // An item of the signed-in account, stored in the catalogue.
    Zida::ContentItem* addAccountItem()
    {
        auto* item = new Zida::ContentItem(&manager());
        // The tests search for the item by this ID and count its row in Items, which tells them
        // whether the account's catalogue was kept.
        item->ContentId = "815";
        item->ProjectId = 815;
        item->Title = "Account title";
        item->StorageStatus = Zida::ContentItem::CloudOnly;
        manager().addItem(item, true);
        return item;
    }

    void serviceAccountIs(const std::string& user)
    {
        standIn.editAccount([&](ServiceAccount& a) { a.user = user; });
    }
};

TEST_F(AccountSwitch, signingInAsAnotherAccountSignsTheStoredOneOut)
{
    signIn();
    addAccountItem();
    manager().setStatus(ContentManager::Ready);
    // The second name differs from the first in the case of one letter and still counts as another
    // account, so logins are compared exactly.
    for (const std::string other : {"second@example.com", "Second@example.com"}) {
        serviceAccountIs(other);
        manager().setUserCredentials(other, account().password);
        EXPECT_EQ(manager().findItemByID("815"), nullptr) << other;
        EXPECT_EQ(rowCount("Items"), 0) << other;
        EXPECT_EQ(manager().doGetUserCredentials(), other);
        // Still number 1, because tokens are not rotated here; the login checked above is what
        // shows the change of account.
        EXPECT_EQ(accountRow().accessToken, "access-token-1");
        EXPECT_EQ(manager().status(), ContentManager::Ready);
        // Gives the next turn an item to lose; otherwise its checks would hold without any
        // sign-out.
        addAccountItem();
    }
}

TEST_F(AccountSwitch, signingInAgainAsTheSameAccountKeepsItsCatalogue)
{
    signIn();
    addAccountItem();
    manager().setStatus(ContentManager::Ready);
    // With rotation on, access-token-2 in the row proves that a real sign-in took place although
    // the catalogue was kept.
    rotateTokens();
    manager().setUserCredentials(account().user, account().password);
    EXPECT_NE(manager().findItemByID("815"), nullptr);
    EXPECT_EQ(rowCount("Items"), 1);
    EXPECT_EQ(accountRow().accessToken, "access-token-2");
    EXPECT_EQ(actionsOf(UserAction::SignInRequired), 0);
}

TEST_F(SignIn, theUserIdIsTheDigestOfTheShownLogin)
{
    // Without an account the ID is empty as well, and not the digest of an empty login.
    EXPECT_EQ(manager().getDisplayUserCredentials(), "");
    EXPECT_EQ(manager().getUserID(), "");
    signIn();
    EXPECT_EQ(manager().getDisplayUserCredentials(), "reader@example.com");
    // sha1("reader@example.com")
    EXPECT_EQ(manager().getUserID(), "1c229468375e8ca9d9d8ed054106ec5911944cd2");
}

TEST_F(SignIn, theShownLoginIsAnsweredWhileAnotherProgramHoldsTheCatalogue)
{
    // The window asks at every change of the library's state; a task of
    // the library may meanwhile wait for the catalogue with its connection.
    signIn();
    manager().setStatus(ContentManager::Ready);
    // Another connection now holds the catalogue for writing. The two questions below have to be
    // answered without waiting for it, and the hold ends with the test body, before the fixture
    // goes.
    VornTest::HeldCatalogue held(fixture.catalogue(), VornTest::HeldCatalogue::Writing);
    ASSERT_TRUE(held.held());
    EXPECT_EQ(manager().getDisplayUserCredentials(), "reader@example.com");
    EXPECT_TRUE(manager().hasUserCredentials());
}

// --- the sign-in dialog's task ------------------------------------------------

class AccountTask : public SignIn {
protected:
    AccountTask()
    {
        manager().setStatus(ContentManager::Ready);
        manager().addObserver(failedObserver);
    }

    // The observer and the list it fills belong to this class and are destroyed before the manager
    // of the base class, so the manager must let go of them first.
    ~AccountTask() override { manager().removeObserver(failedObserver); }

    // Returns when the started tasks have ended, including the catalogue update that follows a
    // successful sign-in, so the tests can read failures and requests at once.
    void runLogin(const std::string& user, const std::string& password)
    {
        manager().login(user, password);
        manager().waitForTasks();
    }

    void onFailed(const Poco::AutoPtr<Poco::TaskFailedNotification>& notification)
    {
        // Joins the task's name and the reason, so that one comparison checks which task failed
        // and why.
        failures.push_back(notification->task()->name() + ": " + notification->reason().message());
    }

    std::vector<std::string> failures;
    // Kept as a member, so that the constructor and the destructor name the same observer.
    Poco::NObserver<AccountTask, Poco::TaskFailedNotification> failedObserver{*this, &AccountTask::onFailed};
};

TEST_F(AccountTask, signsInAndStoresTheAccount)
{
    runLogin(account().user, account().password);
    EXPECT_TRUE(failures.empty());
    EXPECT_TRUE(manager().hasUserCredentials());
    // The sign-in's own client, then the catalogue update it starts.
    EXPECT_EQ(requestsOf("login").size(), 2u);
    // The content request belongs to the catalogue update, which shows that the sign-in really
    // started one.
    EXPECT_FALSE(requestsOf("content").empty());
    EXPECT_EQ(manager().status(), ContentManager::Ready);
}

TEST_F(AccountTask, aRefusedSignInFailsTheTaskWithTheServicesText)
{
    runLogin(account().user, "wrong");
    ASSERT_EQ(failures.size(), 1u);
    // The text is the service's own, passed on unchanged behind the name of the task.
    EXPECT_EQ(failures[0], "ContentAccountUpdateTask: The user name or password is incorrect.");
    EXPECT_FALSE(manager().hasUserCredentials());
}

TEST_F(AccountTask, withoutAPasswordTheStoredAccountIsSignedInWithItsToken)
{
    // Thirty seconds left make a renewal necessary, and an empty password tells the task to use
    // the stored account.
    signIn(30);
    rotateTokens();
    runLogin(account().user, "");
    EXPECT_TRUE(failures.empty());
    // The update that follows uses the token that the sign-in has just renewed, so one request is
    // enough for both.
    EXPECT_EQ(tokenRequests().size(), 1u);
    EXPECT_EQ(formOf(tokenRequests()[0]).get("grant_type"), "refresh_token");
    EXPECT_EQ(requestsOf("login").size(), 2u); // the sign-in and the update it starts
}

TEST_F(AccountTask, withoutAPasswordOrStoredAccountItAsksForASignIn)
{
    runLogin("", "");
    // Having nobody to sign in does not count as a failure of the task: it ends normally and
    // leaves the question to the user.
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(actionsOf(UserAction::SignInRequired), 1);
    EXPECT_TRUE(tokenRequests().empty());
}

} // namespace
