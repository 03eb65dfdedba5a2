#pragma once

#include <Poco/Mutex.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/SharedPtr.h>

#include <atomic>
#include <string>
#include <vector>

namespace Poco {
namespace Net {
class HTTPServer;
class HTTPServerParams;
} // namespace Net
} // namespace Poco

namespace Zida {

class PlaybackHTTPServerParams;

// The local HTTP server through which the media player and the web viewers
// read items. It binds a loopback address only, and answers only requests
// addressed to it by that address or "localhost" with its port, so that web
// pages on the machine cannot reach it through a name of their own. Served
// items are found by their random request id, the first path segment.
class PlaybackHTTPServer {
public:
    static const unsigned short DEFAULT_PORT = 5359;

    struct NavigationInformation {
        enum Kind { LocalPage = 0, LocalDocument = 1, ExternalPage = 2, LocalMedia = 3, Other = 4 };
        int kind = LocalPage;
        std::string viewerURL;
        bool navigation = false;
        bool toolbar = false;
    };

    // Binds address:port (port 0 picks a free one) with a backlog of 64;
    // does not serve yet. A non-loopback address is refused.
    explicit PlaybackHTTPServer(const std::string& address, unsigned short port = DEFAULT_PORT);
    ~PlaybackHTTPServer();
    PlaybackHTTPServer(const PlaybackHTTPServer&) = delete;
    PlaybackHTTPServer& operator=(const PlaybackHTTPServer&) = delete;

    void start();
    // Aborts open connections and waits until none is left; keeps the
    // socket and the registry, so start serves again on the same port.
    void stop();
    bool isRunning() const { return _server.load() != nullptr; }
    unsigned short port() const;

    // 4 connection threads, 32 queued connections, 0.5 s idle, no keep-alive.
    static Poco::Net::HTTPServerParams* createServerParams();

    void addParams(Poco::SharedPtr<PlaybackHTTPServerParams> params);
    void removeParams(Poco::SharedPtr<PlaybackHTTPServerParams> params);
    // The served item whose request id is the first segment of the request
    // URI's path; empty while stopped or when none matches.
    Poco::SharedPtr<PlaybackHTTPServerParams> getParams(const std::string& uri) const;
    // The served item registered under exactly this request id.
    Poco::SharedPtr<PlaybackHTTPServerParams> findRequestId(const std::string& requestId) const;
    Poco::SharedPtr<PlaybackHTTPServerParams> firstParams() const;
    std::string playbackURL() const;

    // Whether a request's Host header names this server.
    bool acceptsHost(const std::string& host) const;
    // A random token of this run that only the viewer pages built by
    // getViewerURL receive; it lets them make interface requests for the
    // item being viewed.
    const std::string& interfaceToken() const { return _interfaceToken; }

    std::string getViewerURL(const std::string& name, const std::string& url) const;
    NavigationInformation getNavigationInformation(const std::string& url) const;
    // The archive entry a served package URL addresses: "CONTENT/" and the
    // path after the request id ("/id/pages/one.html" gives
    // "CONTENT/pages/one.html"); empty for URLs this server does not serve.
    std::string getContainerFileNameFromURL(const std::string& url) const;

    int _externalPrintType = 0;

private:
    Poco::Net::ServerSocket _socket;
    std::atomic<Poco::Net::HTTPServer*> _server{nullptr};
    std::vector<Poco::SharedPtr<PlaybackHTTPServerParams>> _params;
    mutable Poco::Mutex _paramsLock;
    std::string _interfaceToken;
};

} // namespace Zida
