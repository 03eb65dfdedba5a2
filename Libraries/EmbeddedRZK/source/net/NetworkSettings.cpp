/*
 * Holds the settings shared by HTTP requests and applies them to requests, sessions, entry URLs
 * and the TLS context. Setters store values under a mutex, and those that change how a connection
 * is made also raise sessionSettingsChanges. The User-Agent is assembled again whenever one of its
 * parts is set, so preparing a request only copies it. The TLS context is built on first use and
 * kept until the CA location changes. Network type changes are announced through an event.
 */
#include "net/NetworkSettings.h"

#include <Poco/Format.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/RejectCertificateHandler.h>
#include <Poco/Net/SSLManager.h>
#include <Poco/SingletonHolder.h>
#include <Poco/URI.h>

namespace Zida {

const std::string NetworkSettings::DefaultStartPage = "http://www.vorn-media.example/";

NetworkSettings::NetworkSettings()
    : monitor(this)
{
    updateUserAgent();
    // The monitor received this pointer while later members were not yet built, so it is started
    // only here, when all of them exist.
    monitor.start();
}

NetworkSettings::~NetworkSettings()
{
    // Stopped before any member is destroyed, since the monitor refers back to this object.
    monitor.stop();
}

NetworkSettings& NetworkSettings::defaultSettings()
{
    static Poco::SingletonHolder<NetworkSettings> holder;
    return *holder.get();
}

void NetworkSettings::setNetworkType(NetworkType type)
{
    // Storing and comparing in one atomic step means that of two threads setting the same new type
    // only one sends the event.
    if (networkType.exchange(type) == type)
        return;
    networkTypeEvent.notify(this, type);
}

void NetworkSettings::setServiceHost(const std::string& host)
{
    monitor.setHost(host);
}

void NetworkSettings::holdNetworkType(NetworkType type)
{
    // The monitor is stopped first, so that it does not replace the held type afterwards.
    monitor.stop();
    setNetworkType(type);
}

void NetworkSettings::setAllowMobileDownloads(bool allow)
{
    if (allow == allowMobileDownloads)
        return;
    allowMobileDownloads = allow;
    mobileDownloadsEvent.notify(this, allow);
}

void NetworkSettings::setAppInformation(const std::string& id, const std::string& version)
{
    {
        // The inner scope releases the lock before updateUserAgent() takes it again; a FastMutex
        // is not recursive, so holding it across that call would deadlock.
        Poco::FastMutex::ScopedLock lock(valuesMutex);
        appID = id;
        appVersion = version;
    }
    updateUserAgent();
}

void NetworkSettings::setUserAgentParams(
    const std::string& platform, const std::string& suffix, const std::string& prefix)
{
    {
        Poco::FastMutex::ScopedLock lock(valuesMutex);
        userAgentPlatform = platform;
        userAgentSuffix = suffix;
        userAgentPrefix = prefix;
    }
    updateUserAgent();
}

void NetworkSettings::setScreenSize(double size)
{
    Poco::FastMutex::ScopedLock lock(valuesMutex);
    screenSize = size;
}

void NetworkSettings::setAcceptLanguage(const std::string& language)
{
    Poco::FastMutex::ScopedLock lock(valuesMutex);
    acceptLanguage = language;
}

void NetworkSettings::setProxy(
    bool use, const std::string& host, int port, const std::string& user, const std::string& password)
{
    Poco::FastMutex::ScopedLock lock(valuesMutex);
    useProxy = use;
    proxyHost = host;
    proxyPort = port;
    proxyUser = user;
    proxyPassword = password;
    // Raised while the lock is still held, so the count moves together with the values it stands
    // for.
    ++sessionSettingsChanges;
}

void NetworkSettings::setTimeout(const Poco::Timespan& value)
{
    Poco::FastMutex::ScopedLock lock(valuesMutex);
    timeout = value;
    ++sessionSettingsChanges;
}

void NetworkSettings::setCALocation(const std::string& location)
{
    Poco::FastMutex::ScopedLock lock(contextMutex);
    caLocation = location;
    // Only this reference is dropped: sessions still holding the old context keep it alive, and
    // the next defaultContext() builds one with the new location.
    context.reset();
    ++sessionSettingsChanges;
}

void NetworkSettings::updateUserAgent()
{
    Poco::FastMutex::ScopedLock lock(valuesMutex);
    // With platform "Windows", id "Reader", version "2.1" and no prefix or suffix this gives
    // "Mozilla/5.0 (compatible; Windows; VornContent) Reader/2.1".
    std::string value = "Mozilla/5.0 (";
    if (!userAgentPrefix.empty())
        value += userAgentPrefix + "; ";
    value += "compatible; ";
    if (!userAgentPlatform.empty())
        value += userAgentPlatform + "; ";
    value += "VornContent)";
    if (!appID.empty())
        value += " " + appID + "/" + appVersion;
    if (!userAgentSuffix.empty())
        value += " " + userAgentSuffix;
    userAgent = value;
}

void NetworkSettings::prepareRequest(Poco::Net::HTTPRequest& request, bool allowCompressed) const
{
    Poco::FastMutex::ScopedLock lock(valuesMutex);
    // add() appends a header even if one of that name exists, so preparing the same request twice
    // would send these headers twice.
    request.add("Accept", "*/*");
    request.add("Accept-Encoding", allowCompressed ? "gzip, deflate" : "identity");
    request.add("User-Agent", userAgent);
    if (!acceptLanguage.empty())
        request.add("Accept-Language", acceptLanguage);
    request.setVersion(Poco::Net::HTTPMessage::HTTP_1_1);
}

void NetworkSettings::prepareHTTPSession(Poco::Net::HTTPClientSession& session) const
{
    Poco::FastMutex::ScopedLock lock(valuesMutex);
    session.setTimeout(timeout);
    // Without a proxy here the session's own proxy settings are left as they are; only the timeout
    // has been applied.
    if (!useProxy)
        return;
    session.setProxy(proxyHost, static_cast<Poco::UInt16>(proxyPort));
    session.setProxyCredentials(proxyUser, proxyPassword);
}

std::string NetworkSettings::buildEntryURL(const std::string& url) const
{
    Poco::URI uri(url.empty() ? DefaultStartPage : url);
    if (uri.getScheme() == "vrwp")
        uri.setScheme("http");
    // A query already in the URL stays in front: "a=1" becomes "a=1&AppID=...".
    std::string query = uri.getQuery();
    if (!query.empty())
        query += "&";
    Poco::FastMutex::ScopedLock lock(valuesMutex);
    query += Poco::format("AppID=%s&AppVersion=%s&WithoutPlugin=1", appID, appVersion);
    // Sent in whole tenths with the rest cut off: 15.5 gives 155 and 10.25 gives 102. A size of
    // zero or less is left out.
    if (screenSize > 0)
        query += Poco::format("&ScreenSize=%d", static_cast<int>(screenSize * 10));
    uri.setQuery(query);
    return uri.toString();
}

Poco::Net::Context::Ptr NetworkSettings::defaultContext()
{
    // Held until the context is complete, so threads asking at the same time share one context
    // instead of each building their own.
    Poco::FastMutex::ScopedLock lock(contextMutex);
    if (context)
        return context;
    Poco::Net::Context::Params params;
    params.caLocation = caLocation;
    // Strict: the relaxed mode skips the host-name check for loopback
    // names, so a certificate for any name would pass for 127.0.0.1 and
    // localhost. Every host's name is checked against the certificate.
    params.verificationMode = Poco::Net::Context::VERIFY_STRICT;
    params.verificationDepth = 9;
    params.loadDefaultCAs = true;
    params.cipherList = "DEFAULT";
    context = new Poco::Net::Context(Poco::Net::Context::TLS_CLIENT_USE, params);
    context->requireMinimumProtocol(Poco::Net::Context::PROTO_TLSV1_2);
    // The false argument makes the handler answer for client-side verification errors, not
    // server-side ones.
    Poco::SharedPtr<Poco::Net::InvalidCertificateHandler> rejectInvalid =
        new Poco::Net::RejectCertificateHandler(false);
    // Also makes this the SSL manager's default client context, used by sessions created without
    // one of their own.
    Poco::Net::SSLManager::instance().initializeClient(nullptr, rejectInvalid, context);
    return context;
}

} // namespace Zida
