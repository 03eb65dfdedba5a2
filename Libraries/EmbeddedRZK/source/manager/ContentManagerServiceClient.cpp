#include "manager/ContentManager.h"

#include "manager/ContentSoftwareUpdateRequiredException.h"
#include "net/ContentHelperSOAP.h"
#include "net/WebDataStore.h"
#include "net/WebRequestPoco.h"

#include <Poco/Data/Session.h>
#include <Poco/Data/Statement.h>
#include <Poco/Exception.h>
#include <Poco/Nullable.h>

#include <memory>

using namespace Poco::Data::Keywords;

namespace Zida {

namespace {

// A token with less than this left is renewed before it is used.
const Poco::Timestamp::TimeDiff TOKEN_RENEWAL_MARGIN = 60 * Poco::Timestamp::resolution();

} // namespace

ContentHelperSOAP* ContentManager::createContentHelper(LoginType login) const
{
    checkCloudVersionStatus();
    if (login == LoginRequired && !hasUserCredentials()) {
        requestUserAction(UserAction::SignInRequired, std::string(), std::string());
        return nullptr;
    }
    auto client = std::make_unique<ContentHelperSOAP>(serviceURL());
    client->dataStore = webDataStore();
    if (_versionState == VersionUnchecked)
        checkServiceVersion(*client);
    if (login != LoginAnonymous)
        authenticateUser(*client);
    return client.release();
}

void ContentManager::checkServiceVersion(ContentHelperSOAP& client) const
{
    Poco::Timestamp serviceTime;
    std::string status;
    const std::string url = client.CheckVersionEx(serviceTime, status);
    const Poco::Timestamp local;
    {
        Poco::FastMutex::ScopedLock lock(_serviceLock);
        _updateURL = url;
    }
    _serverTimeOffset = serviceTime - local;
    if (status == ContentHelperSOAP::VersionUpToDate)
        _versionState = VersionUpToDate;
    else if (status == ContentHelperSOAP::VersionOutOfDate)
        _versionState = VersionOutOfDate;
    else
        _versionState = VersionIncompatible;
    checkCloudVersionStatus();
    if (_versionState == VersionOutOfDate)
        requestUserAction(UserAction::SoftwareUpdateRequired, std::string(), updateURL());
}

void ContentManager::checkCloudVersionStatus() const
{
    if (_versionState != VersionIncompatible)
        return;
    requestUserAction(UserAction::SoftwareUpdateRequired, std::string(), updateURL());
    throw ContentSoftwareUpdateRequiredException("Software update required");
}

// Puts the stored account's token on the client and proves it with the
// service. Renewing a token and signing in with a stored password belong to
// the sign-in, which is not part of this library yet: a client that would
// need either is refused rather than sent out with a token that cannot work.
void ContentManager::authenticateUser(ContentHelperSOAP& client) const
{
    Poco::Nullable<std::string> tokenType;
    Poco::Nullable<std::string> accessToken;
    Poco::Nullable<Poco::Int64> expiresAt;
    Poco::Data::Session session(getSession());
    session << "SELECT token_type, access_token, expires_at FROM Accounts WHERE type=:type",
        into(tokenType), into(accessToken), into(expiresAt), useRef(ACCOUNT_ZIMBREL), now;
    if (accessToken.isNull() || accessToken.value().empty()) {
        if (hasUserCredentials())
            throw Poco::NotImplementedException("Signing in with the stored password");
        return;
    }
    const Poco::Timestamp expires(expiresAt.isNull() ? 0 : expiresAt.value() * Poco::Timestamp::resolution());
    if (expires - Poco::Timestamp() < TOKEN_RENEWAL_MARGIN)
        throw Poco::NotImplementedException("Renewing the access token");
    client.headers.set("Authorization", (tokenType.isNull() ? std::string() : tokenType.value()) + " "
        + accessToken.value());
    client.Login(std::string(), std::string());
}

std::string ContentManager::doGetUserCredentials() const
{
    if (_status == Created || _status == Initialising)
        return std::string();
    Poco::Nullable<std::string> login;
    Poco::Data::Session session(getSession());
    session << "SELECT login FROM Accounts WHERE type=:type", into(login), useRef(ACCOUNT_ZIMBREL), now;
    return login.isNull() ? std::string() : login.value();
}

bool ContentManager::hasUserCredentials() const
{
    return !doGetUserCredentials().empty();
}

void ContentManager::setServiceURL(const std::string& url)
{
    // A new service means a new account; until signing out exists, the
    // service can be chosen only before the manager starts.
    if (_status != Created && _status != Initialising)
        throw Poco::NotImplementedException("Changing the service after start-up needs a sign-out");
    Poco::FastMutex::ScopedLock lock(_serviceLock);
    _serviceURL = url;
}

std::string ContentManager::serviceURL() const
{
    Poco::FastMutex::ScopedLock lock(_serviceLock);
    return _serviceURL;
}

std::string ContentManager::updateURL() const
{
    Poco::FastMutex::ScopedLock lock(_serviceLock);
    return _updateURL;
}

WebDataStore* ContentManager::webDataStore() const
{
    std::call_once(_dataStoreOnce, [this] { _dataStore.reset(WebRequestPoco::createDataStore()); });
    return _dataStore.get();
}

} // namespace Zida
