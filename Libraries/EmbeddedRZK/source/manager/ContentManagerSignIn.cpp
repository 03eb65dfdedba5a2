#include "manager/ContentManager.h"

#include "manager/ContentAccountUpdateTask.h"
#include "net/ContentHelperSOAP.h"

#include <Poco/Data/Session.h>
#include <Poco/DigestEngine.h>
#include <Poco/Net/NameValueCollection.h>
#include <Poco/Net/NetException.h>
#include <Poco/SHA1Engine.h>

#include <memory>

namespace Zida {

namespace {

// A token with this much left or less is renewed before it is used.
const Poco::Timestamp::TimeDiff TOKEN_RENEWAL_MARGIN = 60 * Poco::Timestamp::resolution() - 1;

bool isDue(const AuthToken& token)
{
    return token.expires - Poco::Timestamp() <= TOKEN_RENEWAL_MARGIN;
}

bool isRefusal(const Poco::Exception& error)
{
    return error.code() >= 400 && error.code() <= 499;
}

} // namespace

void ContentManager::setUserCredentials(const std::string& user, const std::string& password)
{
    // Checks the service version first: a refused version never signs in.
    delete createContentHelper(LoginAnonymous);

    auto fresh = std::make_unique<AuthToken>();
    Poco::Net::NameValueCollection fields;
    fields.add("client_secret", oauthClientSecret());
    fields.add("scope", "products");
    fields.add("access_type", "offline");
    fields.add("grant_type", "password");
    fields.add("username", user);
    fields.add("password", password);
    fresh->update(getTokenURL(), fields);

    const std::string stored = storedLogin();
    if (!stored.empty() && stored != user)
        doLogout();

    {
        Poco::RWLock::ScopedWriteLock lock(_tokenLock);
        _authToken = std::move(fresh);
        if (!user.empty())
            storeAuthToken();
    }
    if (!user.empty()) {
        // A new account starts with its visible items, without a list reset.
        _filter = FilterVisible;
        requestUserAction(UserAction::CredentialsStored, std::string(), std::string());
    }
}

void ContentManager::login(const std::string& user, const std::string& password)
{
    start(new ContentAccountUpdateTask(user, password));
}

void ContentManager::authenticateUser(ContentHelperSOAP* client) const
{
    // Signing in changes the account's state; the client factory that
    // calls this is const towards its callers only.
    auto& self = const_cast<ContentManager&>(*this);

    std::string oldFormatLogin;
    std::string oldFormatPassword;
    bool due = false;
    {
        Poco::RWLock::ScopedReadLock lock(_tokenLock);
        if (_authToken->accessToken.empty() && !_authToken->password.empty()) {
            oldFormatLogin = _authToken->accountLogin;
            oldFormatPassword = _authToken->password;
        } else {
            due = isDue(*_authToken);
        }
    }
    if (!oldFormatPassword.empty()) {
        // An account row of the old format held the password instead of
        // tokens: exchange it for tokens once; the new row keeps none.
        try {
            self.setUserCredentials(oldFormatLogin, oldFormatPassword);
        } catch (const Poco::Net::NetException& error) {
            if (isRefusal(error)) {
                self.setCloudStatus(CloudSignInRenewal);
                requestUserAction(UserAction::SignInFailed, std::string(), std::string());
            }
            throw;
        }
    } else if (due) {
        renewToken();
    }

    {
        Poco::RWLock::ScopedReadLock lock(_tokenLock);
        _authToken->prepareSOAP(*client);
    }
    client->Login(std::string(), std::string());
}

void ContentManager::renewToken() const
{
    std::unique_ptr<Poco::Exception> failure;
    {
        Poco::RWLock::ScopedWriteLock lock(_tokenLock);
        // Whoever held the lock before may have renewed the token already;
        // one renewal serves every caller that found it due.
        if (!isDue(*_authToken))
            return;
        auto fresh = std::make_unique<AuthToken>();
        Poco::Net::NameValueCollection fields;
        fields.add("grant_type", "refresh_token");
        fields.add("refresh_token", _authToken->refreshToken);
        try {
            fresh->update(getTokenURL(), fields);
            _authToken = std::move(fresh);
            storeAuthToken();
            return;
        } catch (const Poco::Net::NetException& error) {
            failure.reset(error.clone());
        }
    }
    // Told outside the lock: listeners may ask for a client themselves.
    auto& self = const_cast<ContentManager&>(*this);
    if (isRefusal(*failure)) {
        self.setCloudStatus(CloudSignInRenewal);
        requestUserAction(UserAction::SignInFailed, std::string(), std::string());
    } else {
        self.setCloudStatus(CloudOffline);
        requestUserAction(UserAction::ServiceError, std::string(), std::string());
    }
    failure->rethrow();
}

void ContentManager::storeAuthToken() const
{
    Poco::Mutex::ScopedLock lock(_databaseLock);
    _authToken->store(getSession());
    _storedLogin = _authToken->accountLogin;
}

std::string ContentManager::getUserID() const
{
    const std::string name = getDisplayUserCredentials();
    if (name.empty())
        return std::string();
    Poco::SHA1Engine engine;
    engine.update(name);
    return Poco::DigestEngine::digestToHex(engine.digest());
}

} // namespace Zida
