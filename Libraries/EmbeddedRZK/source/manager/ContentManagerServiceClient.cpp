/*
 * Creates the SOAP clients for the content service and holds what they depend on: the service,
 * token and update addresses, the version state, the clock offset and the web data store. A client
 * passes the version check first and is then authenticated if the login type and the available
 * credentials call for it. The addresses are shared between threads under _serviceLock, which is
 * held just long enough to copy or assign one.
 */
#include "manager/ContentManager.h"

#include "manager/ContentSoftwareUpdateRequiredException.h"
#include "net/ContentHelperSOAP.h"
#include "net/NetworkSettings.h"
#include "net/URI.h"
#include "net/WebDataStore.h"
#include "net/WebRequestPoco.h"

#include <Poco/Exception.h>
#include <Poco/Net/HTMLForm.h>
#include <Poco/URI.h>

#include <memory>
#include <sstream>

namespace Zida {

namespace {

// The development service; its token endpoint is chosen by this prefix.
const std::string DEVELOPMENT_SERVICE_PREFIX = "https://device-dev2.vorn-media.example/";
const std::string DEVELOPMENT_SERVICE_URL = DEVELOPMENT_SERVICE_PREFIX + "api2/";
const std::string DEVELOPMENT_TOKEN_URL = DEVELOPMENT_SERVICE_PREFIX + "Token";
const std::string PRODUCTION_TOKEN_URL = "https://device.vorn-media.example/Token";

// Built when asked for: a text of another file may not exist yet while this
// file's static texts are made.
std::string helpPageURL()
{
    return std::string("https://") + NetworkSettings::ServiceWebHost + "/vornplayer_help.html";
}

} // namespace

// The caller owns the returned client and must expect null when a login is required but no
// credentials are there. An incompatible version is reported by an exception instead.
ContentHelperSOAP* ContentManager::createContentHelper(LoginType login) const
{
    checkCloudVersionStatus();
    if (login == LoginRequired && !hasUserCredentials()) {
        requestUserAction(UserAction::SignInRequired, std::string(), std::string());
        return nullptr;
    }
    // Held by the smart pointer until release(), so that a throwing version check or
    // authentication does not leak the client.
    auto client = std::make_unique<ContentHelperSOAP>(serviceURL());
    client->dataStore = webDataStore();
    // Once a check succeeds the state is no longer unchecked and later clients skip the request;
    // if the request throws, the next client tries again.
    if (_versionState == VersionUnchecked)
        checkServiceVersion(*client);
    if (login == LoginAnonymous)
        return client.release();
    // An access token is enough without stored credentials. With neither, the client is returned
    // unauthenticated.
    bool signedIn = hasUserCredentials();
    if (!signedIn) {
        Poco::RWLock::ScopedReadLock lock(_tokenLock);
        signedIn = !_authToken->accessToken.empty();
    }
    if (signedIn)
        authenticateUser(client.get());
    return client.release();
}

void ContentManager::checkServiceVersion(ContentHelperSOAP& client) const
{
    Poco::Timestamp serviceTime;
    std::string status;
    const std::string url = client.CheckVersionEx(serviceTime, status);
    const Poco::Timestamp local;
    {
        // The address must be stored before the state is judged, because the update requests below
        // pass updateURL() on.
        Poco::FastMutex::ScopedLock lock(_serviceLock);
        _updateURL = url;
    }
    // Service time minus local time: a service clock at 12:00:05 against a local 12:00:00 gives
    // plus five seconds.
    _serverTimeOffset = serviceTime - local;
    if (status == ContentHelperSOAP::VersionUpToDate)
        _versionState = VersionUpToDate;
    else if (status == ContentHelperSOAP::VersionOutOfDate)
        _versionState = VersionOutOfDate;
    else
        _versionState = VersionIncompatible;
    // Throws for an incompatible version; one that is merely out of date goes on, and the user is
    // just asked to update.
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

std::string ContentManager::doGetUserCredentials() const
{
    // Until initialisation is over the manager counts as signed out, even if a login is already
    // stored.
    if (_status == Created || _status == Initialising)
        return std::string();
    return storedLogin();
}

std::string ContentManager::storedLogin() const
{
    return _storedLogin;
}

bool ContentManager::hasUserCredentials() const
{
    return !doGetUserCredentials().empty();
}

void ContentManager::setServiceURL(const std::string& url)
{
    // An account belongs to one service: once the manager runs, choosing a
    // service (even the same one again) signs the account out. A failed
    // sign-out keeps the service as it was.
    if (_status != Created && _status != Initialising)
        doLogout();
    {
        // Taken only after the sign-out, since the mutex is not recursive and serviceURL() locks
        // it too.
        Poco::FastMutex::ScopedLock lock(_serviceLock);
        _serviceURL = url;
    }
    // Reachability is judged for the service's own host; the network-type
    // event this may raise reaches the manager with no lock held.
    try {
        NetworkSettings::defaultSettings().setServiceHost(Poco::URI(url).getHost());
    } catch (const Poco::SyntaxException&) {
        // A malformed address fails at the first request with its own error.
    }
}

void ContentManager::setTokenURL(const std::string& url)
{
    Poco::FastMutex::ScopedLock lock(_serviceLock);
    _tokenURL = url;
}

std::string ContentManager::getTokenURL() const
{
    Poco::FastMutex::ScopedLock lock(_serviceLock);
    // An address set explicitly wins over the one derived from the service.
    if (!_tokenURL.empty())
        return _tokenURL;
    // An empty or shorter service address does not match the prefix and gets the production
    // endpoint.
    if (_serviceURL.compare(0, DEVELOPMENT_SERVICE_PREFIX.size(), DEVELOPMENT_SERVICE_PREFIX) == 0)
        return DEVELOPMENT_TOKEN_URL;
    return PRODUCTION_TOKEN_URL;
}

std::vector<std::pair<std::string, std::string>> ContentManager::getAvailableEnvironments() const
{
    return {{"Default", std::string()}, {"Development 2", DEVELOPMENT_SERVICE_URL}};
}

std::string ContentManager::getDisplayEnvironment() const
{
    const std::string url = serviceURL();
    if (url.empty())
        return std::string();
    for (const auto& [name, environmentURL] : getAvailableEnvironments()) {
        if (environmentURL == url)
            return name;
    }
    // An address outside the known environments is shown by its host alone.
    return URI(url).getHost();
}

std::string ContentManager::getURL(URLType) const
{
    Poco::Net::HTMLForm form;
    form.setEncoding(Poco::Net::HTMLForm::ENCODING_URL);
    {
        const NetworkSettings& settings = NetworkSettings::defaultSettings();
        Poco::FastMutex::ScopedLock lock(settings.valuesMutex);
        form.add("AppID", settings.appID);
        form.add("AppVersion", settings.appVersion);
    }
    // The query tells only that someone is signed in, not the login itself.
    if (!doGetUserCredentials().empty())
        form.add("UserSignedIn", "1");
    std::ostringstream query;
    form.write(query);
    return helpPageURL() + "?" + query.str();
}

bool ContentManager::isCloudVersionUpToDate() const
{
    // Creating a client is what triggers a version check still due; anonymous login avoids
    // authentication. An incompatible version throws here rather than returning false.
    delete createContentHelper(LoginAnonymous);
    return _versionState == VersionUpToDate;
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
    // Threads asking at the same time get the same store, which the manager keeps owning.
    std::call_once(_dataStoreOnce, [this] { _dataStore.reset(WebRequestPoco::createDataStore()); });
    return _dataStore.get();
}

} // namespace Zida
