#pragma once

#include <Poco/Mutex.h>
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/SharedPtr.h>
#include <Poco/Timespan.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace Zida {

class AcceptedConnection;
class PlaybackAcceptor;
class PlaybackHTTPServerParams;
class PlaybackWorkers;

// How many connections are served at once and how long a client may
// hold one. A connection thread of the server's own per connection
// once its request head has come (a head that comes slowly waits without
// one); the head must arrive whole within its deadline; a reader that
// takes no bytes is waited for as long as no other connection waits
// for a thread, and for the grace time even then, so that a paused
// player resumes where it stopped.
struct PlaybackConnectionLimits {
    int threads = 16;
    int queued = 32;
    Poco::Timespan requestHeadDeadline = Poco::Timespan(5, 0);
    Poco::Timespan stalledReaderGrace = Poco::Timespan(30, 0);
};

// The local HTTP server through which the media player and the web viewers
// read items. It binds a loopback address only, and answers only requests
// addressed to it by that address or "localhost" with its port, so that web
// pages on the machine cannot reach it through a name of their own. Served
// items are found by their random request id, the first path segment.
class PlaybackHTTPServer {
public:
    static const unsigned short DEFAULT_PORT = 5359;

    using ConnectionLimits = PlaybackConnectionLimits;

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

    // Takes effect at the next start.
    void setConnectionLimits(const ConnectionLimits& limits) { _limits = limits; }
    const ConnectionLimits& connectionLimits() const { return _limits; }

    void start();
    // Aborts open connections and waits until none is left; keeps the
    // socket and the registry, so start serves again on the same port.
    void stop();
    bool isRunning() const { return _running.load(); }
    unsigned short port() const { return _port; }

    // The limits' threads and queue, 0.5 s idle, no keep-alive, the head
    // deadline as the time-out of every read.
    static Poco::Net::HTTPServerParams* createServerParams(const ConnectionLimits& limits = ConnectionLimits());
    // Connections being served and connections waiting for a thread. A
    // connection whose head is still coming counts as served while a
    // thread is free for it (no thread is held while a head comes), and as
    // waiting otherwise.
    int currentConnections() const;
    int queuedConnections() const;
    // Whether a body write to a reader that has taken nothing for `stalled`
    // goes on waiting.
    bool keepsWaitingForReader(const Poco::Timespan& stalled) const;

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
    void serve(AcceptedConnection& connection);
    int headsWithFreeThread() const;

    Poco::Net::ServerSocket _socket;
    unsigned short _port; // the bound one, looked up once
    ConnectionLimits _limits;
    Poco::Net::HTTPServerParams::Ptr _serverParams;
    std::unique_ptr<PlaybackWorkers> _workers;
    std::unique_ptr<PlaybackAcceptor> _acceptor;
    std::atomic<bool> _running{false};
    std::vector<Poco::SharedPtr<PlaybackHTTPServerParams>> _params;
    mutable Poco::Mutex _paramsLock;
    std::string _interfaceToken;
};

} // namespace Zida
