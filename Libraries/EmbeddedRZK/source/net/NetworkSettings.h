#pragma once

#include "net/NetworkStatusMonitor.h"

#include <Poco/BasicEvent.h>
#include <Poco/Mutex.h>
#include <Poco/Net/Context.h>
#include <Poco/Timespan.h>

#include <atomic>
#include <string>

namespace Poco::Net {
class HTTPClientSession;
class HTTPRequest;
}

namespace Zida {

// What every HTTP request of the library shares: proxy, User-Agent,
// Accept-Language, the application's identification for the service's web
// pages, the TLS client context and the current network type.
//
// The text and proxy members are written at start-up before the first
// request; later changes go through the setters, which hold valuesMutex so
// that requests running at the same time never read a torn value.
class NetworkSettings {
public:
    enum NetworkType { Online = 0, Mobile = 1, Offline = 2 };

    NetworkSettings();
    ~NetworkSettings();
    NetworkSettings(const NetworkSettings&) = delete;
    NetworkSettings& operator=(const NetworkSettings&) = delete;

    static NetworkSettings& defaultSettings();

    Poco::BasicEvent<const NetworkType> networkTypeEvent;
    Poco::BasicEvent<const bool> mobileDownloadsEvent;
    // Written by the reachability watcher's thread, read by every other.
    std::atomic<NetworkType> networkType{Online};
    NetworkStatusMonitor monitor;
    bool allowMobileDownloads = false;
    std::string userAgent;
    bool useProxy = false;
    Poco::Net::Context::Ptr context;
    // An extra file or folder of trusted CA certificates, used besides the
    // system's store.
    std::string caLocation;
    std::string proxyUser;
    std::string proxyPassword;
    std::string proxyHost;
    std::string acceptLanguage;
    int proxyPort = 80;
    std::string appID;
    std::string appVersion;
    std::string userAgentPlatform;
    std::string userAgentSuffix;
    std::string userAgentPrefix;
    double screenSize = 0;
    Poco::FastMutex contextMutex;
    // How long a connection may wait to connect, send or receive.
    Poco::Timespan timeout{60, 0};
    mutable Poco::FastMutex valuesMutex;
    // Counts the changes of what a connection is made with (proxy, timeout,
    // CA location): a connection kept from before a change is made anew.
    std::atomic<unsigned> sessionSettingsChanges{0};

    void setNetworkType(NetworkType type);
    // Judges reachability for the service's own host (from its URL) from
    // now on: a service on loopback needs no network at all.
    void setServiceHost(const std::string& host);
    // Stops following the system's reachability and keeps this type until
    // the process ends: the choice of a test, or of a machine whose routes
    // cannot be read.
    void holdNetworkType(NetworkType type);
    void setAllowMobileDownloads(bool allow);
    void setAppInformation(const std::string& appID, const std::string& appVersion);
    void setUserAgentParams(const std::string& platform, const std::string& suffix, const std::string& prefix);
    void setScreenSize(double size);
    void setAcceptLanguage(const std::string& language);
    void setProxy(bool use, const std::string& host, int port, const std::string& user, const std::string& password);
    void setTimeout(const Poco::Timespan& timeout);
    // Sets the extra CA location; the next TLS session uses a context made
    // with it.
    void setCALocation(const std::string& location);
    void updateUserAgent();

    void prepareRequest(Poco::Net::HTTPRequest& request, bool allowCompressed) const;
    void prepareHTTPSession(Poco::Net::HTTPClientSession& session) const;
    std::string buildEntryURL(const std::string& url) const;

    // The client context for every HTTPS session: peers are verified against
    // the system's CA store and caLocation, a failing chain is rejected.
    Poco::Net::Context::Ptr defaultContext();

    // Host of the service's public web site, watched for reachability. A
    // constant, not a string object: other files' static texts are built
    // from it before any object of this file would be.
    static constexpr char ServiceWebHost[] = "www.vorn-media.example";
    // The service's start page, used when an entry URL is asked for without
    // a page.
    static const std::string DefaultStartPage;
};

} // namespace Zida
