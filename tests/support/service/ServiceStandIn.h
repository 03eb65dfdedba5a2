#pragma once

#include "support/service/ServiceAccount.h"

#include <Poco/Net/NameValueCollection.h>
#include <Poco/Timespan.h>

#include <condition_variable>
#include <functional>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Poco {
class ThreadPool;
namespace Net {
class TCPServer;
}
}

namespace VornTest {

// A reply the stand-in sends as it is.
struct StandInReply {
    int status = 200;
    std::string reason;  // empty: the standard phrase of the status
    std::string contentType{"application/json"};
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    // Sent without Content-Length, in chunks.
    bool chunked = false;
    // When not negative, the Content-Length sent instead of the body's; the
    // connection closes after the body.
    std::streamsize announcedLength = -1;
    // A content file's bytes, sent no faster than the file rate allows.
    bool paced = false;
};

StandInReply standInReply(int status, const std::string& body, const std::string& contentType = "application/json",
    const std::vector<std::pair<std::string, std::string>>& headers = {});

// One request as the stand-in received it.
struct StandInRequest {
    std::string method;
    std::string target;  // path and query as sent
    std::string path;    // decoded
    std::string host;    // the Host header
    Poco::Net::NameValueCollection headers;
    std::string body;
    bool secure = false;
};

enum class StandInCompression { None, Gzip, Deflate };

// A local stand-in of the online content service: Poco's HTTP server on
// 127.0.0.1 speaking the JSON API ("/api2/<operation>.json"), the token
// endpoint ("/Token"), fixed routes for request-level tests and redirect
// chains ("/redirect/<n>" leads through n redirects to "/redirected";
// "?code=" chooses the status, "?to=" a final location), the account's
// content files ("/files/<project>/...") and pictures ("/pictures/<name>")
// from disk with byte ranges, an update-information document
// ("/update/VornPlayer.xml"), backed by an
// in-memory account, with switches for the failures clients must handle,
// and a log of every request.
class ServiceStandIn {
public:
    struct Options {
        Poco::UInt16 port = 0;  // 0: any free port
        // TLS when both are given (PEM files).
        std::string certificateFile;
        std::string privateKeyFile;
        std::string host{"127.0.0.1"};
    };

    ServiceStandIn();
    explicit ServiceStandIn(const Options& options);
    ~ServiceStandIn();
    ServiceStandIn(const ServiceStandIn&) = delete;
    ServiceStandIn& operator=(const ServiceStandIn&) = delete;

    Poco::UInt16 port() const;
    // A port on which nothing answers: one that was free a moment ago.
    static Poco::UInt16 deadPort();
    // "http(s)://<host>:<port>/"
    std::string rootURL() const;
    // rootURL() + path without its leading "/"
    std::string url(const std::string& path) const;
    // The endpoint of the JSON API, ending in "/".
    std::string baseURL() const;
    std::string tokenURL() const;

    // Runs f on the account while no request reads it.
    void editAccount(const std::function<void(ServiceAccount&)>& f);
    ServiceAccount accountCopy() const;

    // Failure and transport switches; each holds until changed.
    void setCompression(StandInCompression compression);
    void setOmitDate(bool omit);
    void setDelay(const Poco::Timespan& delay);
    // Content files go out at most this many bytes a second (0: at once),
    // as over a slow line.
    void setFileRate(Poco::UInt64 bytesPerSecond);
    void setCookie(const std::string& setCookieValue);  // added to every reply as Set-Cookie
    // Every call of the operation (or of a route path) gets this reply.
    void failOperation(const std::string& operation, const StandInReply& reply);
    void clearFailures();
    // Requests of the operation (named as for failOperation) are logged and
    // then wait, unanswered, until it is released or the stand-in stops, so
    // that a test can act while a client waits for the service; a held reply
    // goes after 30 seconds all the same, so that a client that never lets
    // go cannot hang the test.
    void holdOperation(const std::string& operation);
    // Requests of the operation get their reply's head and the first bytes
    // of its body; the rest waits as a held reply does, as from a service
    // that stalls in the middle of an answer (a body no longer goes whole).
    // A name ending in "/" stands for every path below it ("/pictures/"),
    // here and for holdOperation.
    void stallOperation(const std::string& operation, std::size_t sentBytes);
    // Releases held and stalled replies.
    void releaseOperation(const std::string& operation);
    void releaseHeld();  // every held or stalled operation
    // How many replies are being held now.
    int heldReplies() const;
    // A fixed reply for a path outside the API.
    void route(const std::string& path, const StandInReply& reply);

    std::vector<StandInRequest> requests() const;
    StandInRequest lastRequest() const;
    void clearLog();

    // Replies with the JSON of a "Message" as the service words its errors.
    static StandInReply serviceError(int status, const std::string& message);

private:
    class Handler;
    class HandlerFactory;
    class Connection;
    class ConnectionFactory;
    friend class Handler;

    struct Switches {
        StandInCompression compression = StandInCompression::None;
        bool omitDate = false;
        Poco::Timespan delay;
        Poco::UInt64 fileRate = 0;
        std::string cookie;
        std::map<std::string, StandInReply> failures;
        std::map<std::string, StandInReply> routes;
    };

    StandInReply answer(const StandInRequest& request);
    void waitWhileHeld(const StandInRequest& request);
    // Whether the request's reply stalls, and after how many bytes of its body.
    bool stalls(const StandInRequest& request, std::size_t& sentBytes) const;
    void waitWhileStalled(const StandInRequest& request);
    // With the lock held, while the request is named among those held or
    // stalled.
    void waitWhileNamed(std::unique_lock<std::mutex>& lock, const std::function<bool()>& named);
    StandInReply answerOperation(const std::string& operation, const StandInRequest& request);
    StandInReply answerToken(const StandInRequest& request);
    StandInReply answerRedirect(const StandInRequest& request);
    // Content files and pictures of the account, served from disk.
    StandInReply answerFile(const StandInRequest& request);
    void log(const StandInRequest& request);
    Switches switches() const;

    Options options;
    mutable std::mutex mutex;
    std::condition_variable heldReleased;
    std::set<std::string> heldOperations;
    // The bytes of the body sent before the stall, by operation.
    std::map<std::string, std::size_t> stalledOperations;
    int held = 0;
    ServiceAccount account;
    // Pages of "content" already answered, by their parameters, so that a
    // client paging through a large catalogue again is answered at once;
    // emptied whenever the account is edited.
    std::map<std::string, std::string> contentPages;
    Switches current;
    bool stopping = false;
    std::vector<StandInRequest> received;
    HandlerFactory* handlers = nullptr;  // owned by the server's connections
    // The server's own threads: Poco's shared pool, which the process's
    // other servers and active methods use too, can be taken to the last
    // thread, and a request would wait, unanswered, for one to come free.
    std::unique_ptr<Poco::ThreadPool> threads;
    std::unique_ptr<Poco::Net::TCPServer> server;
    Poco::UInt16 boundPort = 0;
};

} // namespace VornTest
