/*
 * Runs a small HTTP or HTTPS server that answers a service's calls from a ServiceAccount in
 * memory, for tests to steer. A connection goes through Connection to Poco's HTTP code, which
 * makes a Handler per request; the handler logs the request, asks answer() for a reply, then
 * applies delay, hold, compression, stall and pacing as it sends. Server threads and the test's
 * threads share the account, log, switches and held names under one mutex. It is not recursive, so
 * code that holds it must not call a method that locks it.
 */
#include "support/service/ServiceStandIn.h"

#include <Poco/DateTimeFormat.h>
#include <Poco/DateTimeParser.h>
#include <Poco/DeflatingStream.h>
#include <Poco/Format.h>
#include <Poco/JSON/Parser.h>
#include <Poco/Net/HTMLForm.h>
#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServerConnection.h>
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/SecureServerSocket.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/TCPServer.h>
#include <Poco/Net/TCPServerConnectionFactory.h>
#include <Poco/NumberParser.h>
#include <Poco/StreamCopier.h>
#include <Poco/String.h>
#include <Poco/Thread.h>
#include <Poco/ThreadPool.h>
#include <Poco/URI.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace VornTest {

namespace {

const std::string apiPrefix = "/api2/";

// The prefix ends in "/" and the suffix starts with ".", so the two cannot overlap in a path that
// has both, and operationOf() may subtract both lengths without going below zero.
bool isOperationPath(const std::string& path)
{
    return path.compare(0, apiPrefix.size(), apiPrefix) == 0 && Poco::endsWith(path, std::string(".json"));
}

// "/api2/<operation>.json" names the operation; another path stands for itself.
std::string operationOf(const std::string& path)
{
    // The 5 is the length of ".json": "/api2/shops.json" has 16 characters, less 6 and 5 leaves
    // the 5 of "shops".
    return isOperationPath(path) ? path.substr(apiPrefix.size(), path.size() - apiPrefix.size() - 5) : path;
}
// Whether the name stands for the request: its operation, or a path
// prefix ending in "/".
bool names(const std::string& name, const StandInRequest& request)
{
    if (name == operationOf(request.path))
        return true;
    // A trailing slash makes the name a prefix: "/files/" stands for "/files/7/zip", and "/api2/"
    // for every operation at once. Without the slash a name must match exactly.
    return !name.empty() && name.back() == '/' && request.path.compare(0, name.size(), name) == 0;
}

bool anyNames(const std::set<std::string>& operations, const StandInRequest& request)
{
    return std::any_of(operations.begin(), operations.end(),
                       [&](const std::string& name) { return names(name, request); });
}

// Connections served at once; more wait in the queue.
constexpr int serverThreads = 8;

std::string toJSON(const Poco::Dynamic::Var& value)
{
    std::ostringstream out;
    Poco::JSON::Stringifier::stringify(value, out);
    return out.str();
}

// The content type stays at StandInReply's default.
StandInReply jsonReply(const Poco::Dynamic::Var& value, int status = 200)
{
    StandInReply reply;
    reply.status = status;
    reply.body = toJSON(value);
    return reply;
}

// The parser returns the time as written and its zone offset in seconds; makeUTC() takes the
// offset off, so 12:00:00+02:00 becomes 10:00:00 UTC. Text that does not parse throws, which the
// handler turns into a 400.
Poco::Timestamp parseTime(const std::string& text)
{
    int zone = 0;
    Poco::DateTime time = Poco::DateTimeParser::parse(Poco::DateTimeFormat::ISO8601_FORMAT, text, zone);
    time.makeUTC(zone);
    return time.timestamp();
}

// The format has whole seconds, so a fraction of a second is dropped from the text.
std::string formatTime(const Poco::Timestamp& time)
{
    return Poco::DateTimeFormatter::format(time, Poco::DateTimeFormat::ISO8601_FORMAT);
}

// The parameters of a call: the query of a GET, the JSON body otherwise.
class CallParams {
public:
    // Query values are plain text, so one that starts with "[" is parsed as JSON to let array()
    // work for a GET as for a body. A body must hold a JSON object; malformed JSON throws and ends
    // as a 400. No body gives an empty object, so the getters fall back to their defaults.
    explicit CallParams(const StandInRequest& request)
        : values(new Poco::JSON::Object)
    {
        if (request.method == "GET") {
            for (const auto& [name, value] : Poco::URI(request.target).getQueryParameters()) {
                if (!value.empty() && value.front() == '[')
                    values->set(name, Poco::JSON::Parser().parse(value));
                else
                    values->set(name, value);
            }
        } else if (!request.body.empty()) {
            values = Poco::JSON::Parser().parse(request.body).extract<Poco::JSON::Object::Ptr>();
        }
    }

    // Converts whatever type the JSON had, so the number 7 and the text "7" read alike, and a JSON
    // true reads as "true".
    std::string text(const std::string& name) const
    {
        return values->has(name) ? values->get(name).convert<std::string>() : std::string();
    }

    // Goes through text(), so a number in a query and one in a body are read the same way. A
    // missing or empty value leaves the fallback.
    int number(const std::string& name, int fallback = 0) const
    {
        int value = fallback;
        Poco::NumberParser::tryParse(text(name), value);
        return value;
    }

    // A missing name gives an empty array, so callers can loop over the result without asking
    // first.
    Poco::JSON::Array::Ptr array(const std::string& name) const
    {
        return values->has(name) ? values->getArray(name) : Poco::JSON::Array::Ptr(new Poco::JSON::Array);
    }

    // Public because some operations keep or change the whole object. What they keep is this
    // pointer, not a copy, and it outlives the CallParams.
    Poco::JSON::Object::Ptr values;
};

// Builds an object from name and value pairs; a name given twice keeps the later value.
Poco::JSON::Object::Ptr object(std::initializer_list<std::pair<std::string, Poco::Dynamic::Var>> members)
{
    Poco::JSON::Object::Ptr result = new Poco::JSON::Object;
    for (const auto& [name, value] : members)
        result->set(name, value);
    return result;
}

// Anything but Gzip gives the zlib format, which is what HTTP calls "deflate". The caller must
// sort out None before calling.
std::string compress(const std::string& body, StandInCompression compression)
{
    std::ostringstream out;
    Poco::DeflatingOutputStream deflater(out,
        compression == StandInCompression::Gzip ? Poco::DeflatingStreamBuf::STREAM_GZIP
                                                : Poco::DeflatingStreamBuf::STREAM_ZLIB);
    deflater << body;
    // Closing writes the remaining data and the trailer; taking the text before this would give a
    // cut-off stream.
    deflater.close();
    return out.str();
}

// Goes by the text after the last dot, in lower case, so "cover.PNG" is image/png. With no dot, or
// a dot only in a folder name, nothing in the table matches and the general binary type is used.
std::string mediaType(const std::string& file)
{
    static const std::map<std::string, std::string> types{{"png", "image/png"}, {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"}, {"gif", "image/gif"}};
    const std::string::size_type dot = file.rfind('.');
    const auto found = dot == std::string::npos ? types.end() : types.find(Poco::toLower(file.substr(dot + 1)));
    return found == types.end() ? std::string("application/octet-stream") : found->second;
}

// The first range of a "Range" header ("bytes=a-b", "bytes=a-" or
// "bytes=-n") within a file of `size` bytes; false when it asks for nothing
// the file has.
bool parseRange(const std::string& header, Poco::UInt64 size, Poco::UInt64& first, Poco::UInt64& last)
{
    const std::string prefix = "bytes=";
    if (header.compare(0, prefix.size(), prefix) != 0)
        return false;
    std::string spec = header.substr(prefix.size());
    // Further ranges are ignored: "0-99,200-299" is served as "0-99".
    spec = spec.substr(0, spec.find(','));
    const std::string::size_type dash = spec.find('-');
    if (dash == std::string::npos)
        return false;
    const std::string from = Poco::trim(spec.substr(0, dash));
    const std::string to = Poco::trim(spec.substr(dash + 1));
    Poco::UInt64 a = 0, b = 0;
    // With no start, the number counts from the end: "-200" of 1000 bytes gives 800 to 999, and
    // "-5000" gives the whole file. An empty file is refused here, since size - 1 would wrap
    // around as an unsigned value.
    if (from.empty()) {
        if (!Poco::NumberParser::tryParseUnsigned64(to, b) || b == 0 || size == 0)
            return false;
        first = b >= size ? 0 : size - b;
        last = size - 1;
        return true;
    }
    // A start at or past the end asks for nothing the file has; this also refuses every start in
    // an empty file, so size - 1 below cannot wrap.
    if (!Poco::NumberParser::tryParseUnsigned64(from, a) || a >= size)
        return false;
    if (!to.empty() && (!Poco::NumberParser::tryParseUnsigned64(to, b) || b < a))
        return false;
    first = a;
    // An open or too large end is cut to the last byte: "900-5000" of 1000 bytes gives 900 to 999.
    // Both bounds are inclusive.
    last = to.empty() ? size - 1 : std::min(b, size - 1);
    return true;
}

// A file from disk, whole or the range the request asks for.
StandInReply fileReply(const std::string& file, const StandInRequest& request)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return standInReply(404, "{\"Message\":\"No such file\"}");
    // The position at the end is the size; the stream is moved back to the first wanted byte
    // before reading.
    in.seekg(0, std::ios::end);
    const Poco::UInt64 size = static_cast<Poco::UInt64>(in.tellg());
    StandInReply reply;
    reply.contentType = mediaType(file);
    reply.headers.emplace_back("Accept-Ranges", "bytes");
    // Starts as the whole file; parseRange() changes both values only when it succeeds. The test
    // for zero keeps the unsigned subtraction from wrapping.
    Poco::UInt64 first = 0, last = size == 0 ? 0 : size - 1;
    if (request.headers.has("Range")) {
        if (!parseRange(request.headers.get("Range"), size, first, last)) {
            reply.status = 416;
            reply.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
            return reply;
        }
        reply.status = 206;
        reply.headers.emplace_back("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + std::to_string(size));
    }
    // For an empty file first and last are both 0, which the sum below would take for one byte.
    if (size == 0)
        return reply;
    // Last is inclusive, hence the 1: bytes 0 to 99 are 100 bytes. The whole part is held in
    // memory, as handler steps such as compression and pacing work on a finished body.
    reply.body.resize(static_cast<std::size_t>(last - first + 1));
    in.seekg(static_cast<std::streamoff>(first));
    in.read(&reply.body[0], static_cast<std::streamsize>(reply.body.size()));
    return reply;
}

} // namespace

StandInReply standInReply(int status, const std::string& body, const std::string& contentType,
    const std::vector<std::pair<std::string, std::string>>& headers)
{
    // The values go in by position, so they must follow the order in which StandInReply declares
    // its members.
    return StandInReply{status, std::string(), contentType, body, headers};
}

class ServiceStandIn::Handler : public Poco::Net::HTTPRequestHandler {
public:
    explicit Handler(ServiceStandIn& owner)
        : owner(owner)
    {
    }

    // Handles one request from reading to the last byte sent, on a server thread. The reply is
    // worked out in full first; everything after that changes just how and when it is sent.
    void handleRequest(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response) override
    {
        StandInRequest received;
        received.method = request.getMethod();
        received.target = request.getURI();
        received.path = Poco::URI(request.getURI()).getPath();
        received.host = request.getHost();
        for (const auto& [name, value] : request)
            received.headers.add(name, value);
        Poco::StreamCopier::copyToString(request.stream(), received.body);
        received.secure = request.secure();
        // Logged before the answer is made, so a test can see the request while its reply is still
        // delayed or held.
        owner.log(received);

        // One copy for the whole reply, so a switch changed midway does not apply to half of it.
        // Held and stalled names are not part of it and are read live, as releasing them must
        // reach a waiting reply.
        const Switches switches = owner.switches();
        StandInReply reply;
        // Malformed JSON, a missing required field or a bad number throws somewhere in the answer
        // and becomes a 400 with the exception's text, so a bad request does not end the
        // connection without a reply.
        try {
            reply = owner.answer(received);
        } catch (const Poco::Exception& error) {
            reply = serviceError(400, error.displayText());
        } catch (const std::exception& error) {
            reply = serviceError(400, error.what());
        }
        // Sleeps without the mutex, so other connections are served meanwhile. Neither a release
        // nor the destructor cuts this sleep short.
        if (switches.delay.totalMilliseconds() > 0)
            Poco::Thread::sleep(static_cast<long>(switches.delay.totalMilliseconds()));
        // Held after the answer was made: its effects on the account are already in place, and a
        // later edit of the account does not alter this reply.
        owner.waitWhileHeld(received);

        response.setStatus(static_cast<Poco::Net::HTTPResponse::HTTPStatus>(reply.status));
        response.setReason(reply.reason.empty()
                ? Poco::Net::HTTPResponse::getReasonForStatus(
                      static_cast<Poco::Net::HTTPResponse::HTTPStatus>(reply.status))
                : reply.reason);
        if (!reply.contentType.empty())
            response.setContentType(reply.contentType);
        for (const auto& [name, value] : reply.headers) {
            // Set-Cookie may appear several times, so it is added; any other header replaces one
            // of the same name set earlier, such as the content type.
            if (Poco::icompare(name, std::string("Set-Cookie")) == 0)
                response.add(name, value);
            else
                response.set(name, value);
        }
        if (!switches.cookie.empty())
            response.add("Set-Cookie", switches.cookie);
        // Poco's server puts a Date on the response before the handler runs, so leaving it out
        // means erasing it. This comes after the reply's own headers and so removes a Date given
        // there too.
        if (switches.omitDate)
            response.erase("Date");
        else if (!response.has("Date"))
            response.setDate(Poco::Timestamp());
        // Compressed before any length is set, so the content length, the stall point and the
        // pacing all count the bytes that really go out. An empty body stays as it is, without a
        // Content-Encoding.
        std::string body = reply.body;
        if (switches.compression != StandInCompression::None && !body.empty()) {
            body = compress(body, switches.compression);
            response.set("Content-Encoding", switches.compression == StandInCompression::Gzip ? "gzip" : "deflate");
        }
        std::size_t beforeStall = 0;
        // A body no longer than the stall point is sent in the usual way. For 100 bytes with a
        // stall at 10, the client is told 100, gets 10, waits, then gets the other 90.
        if (owner.stalls(received, beforeStall) && body.size() > beforeStall) {
            response.setContentLength(static_cast<std::streamsize>(body.size()));
            std::ostream& out = response.send();
            out.write(body.data(), static_cast<std::streamsize>(beforeStall));
            // Without the flush the first bytes could sit in the stream's buffer during the wait,
            // and the client would not see a reply that has begun.
            out.flush();
            owner.waitWhileStalled(received);
            out.write(body.data() + beforeStall, static_cast<std::streamsize>(body.size() - beforeStall));
            return;
        }
        // The paced mark comes from answerFile(); a rate of 0 means full speed, and testing it
        // here also keeps sendPaced() from dividing by zero.
        if (reply.paced && switches.fileRate > 0) {
            response.setContentLength(static_cast<std::streamsize>(body.size()));
            sendPaced(response.send(), body, switches.fileRate);
            return;
        }
        if (reply.chunked) {
            response.setChunkedTransferEncoding(true);
        } else if (reply.announcedLength >= 0) {
            // The announced length may differ from the body's. Closing the connection afterwards
            // lets the client notice missing bytes, instead of waiting for them or taking the next
            // reply for the rest.
            response.setContentLength(reply.announcedLength);
            response.setKeepAlive(false);
        } else {
            // Header and body in one write: a large page goes out at once.
            response.sendBuffer(body.data(), body.size());
            return;
        }
        response.send() << body;
    }

private:
    // Each block waits its own share of the second, so the rate is never
    // exceeded; a client that hangs up, or the server's stop, which shuts
    // the connection, ends the send.
    void sendPaced(std::ostream& out, const std::string& body, Poco::UInt64 bytesPerSecond)
    {
        const std::size_t block = 4096;
        for (std::size_t position = 0; position < body.size() && out; position += block) {
            const std::size_t n = std::min(block, body.size() - position);
            out.write(body.data() + position, static_cast<std::streamsize>(n));
            // Each block must leave before the sleep, or the buffer would gather blocks and send
            // them in bursts.
            out.flush();
            // The time the block takes at the given rate: 4096 bytes at 40960 per second wait
            // 100000 microseconds, a tenth of a second. The shorter last block waits less.
            std::this_thread::sleep_for(std::chrono::microseconds(n * 1000000 / bytesPerSecond));
        }
    }

    ServiceStandIn& owner;
};

// Makes the handlers for Poco's HTTP code and passes on the server's stop to open connections.
// Poco's HTTPServer would fire that event itself; the plain TCPServer used here does not, so
// stopAll() must be called.
class ServiceStandIn::HandlerFactory : public Poco::Net::HTTPRequestHandlerFactory {
public:
    explicit HandlerFactory(ServiceStandIn& owner)
        : owner(owner)
    {
    }

    // A new handler for each request; Poco's connection takes ownership and deletes it.
    Poco::Net::HTTPRequestHandler* createRequestHandler(const Poco::Net::HTTPServerRequest&) override
    {
        return new Handler(owner);
    }

    // Ends the connections kept alive, as the server stops.
    void stopAll()
    {
        // With the flag set, a connection is shut even in the middle of a request; otherwise the
        // stop would wait for the request to end.
        const bool abortCurrent = true;
        serverStopped(this, abortCurrent);
    }

private:
    ServiceStandIn& owner;
};

// An HTTP connection; on a plain port, one that opens with a TLS handshake
// is answered 400 and closed at once, as web servers answer it. Poco's
// server would instead wait for the end of a request line that never comes,
// until its read time-out, and so would the client.
class ServiceStandIn::Connection : public Poco::Net::TCPServerConnection {
public:
    Connection(const Poco::Net::StreamSocket& socket, const Poco::Net::HTTPServerParams::Ptr& params,
        const Poco::Net::HTTPRequestHandlerFactory::Ptr& handlers, bool secure)
        : TCPServerConnection(socket)
        , http(socket, params, handlers)  // hears of the server's stop from now on
        , timeout(params->getTimeout())
        , secure(secure)
    {
    }

    void run() override
    {
        // On a secure port the handshake is expected and the TLS socket deals with it, so the
        // first byte is not looked at there.
        if (secure || !opensWithTLSHandshake())
            http.run();
        else
            refuse();
        // Closed here, after this thread's last read and write. Left to
        // the server, the socket would close with its last copy, which may
        // be the accept loop's, on another thread, ordered after these
        // only by Poco's reference count.
        try {
            socket().close();
        } catch (const Poco::Exception&) {
            // A TLS close that fails ends the connection all the same.
        }
    }

private:
    bool opensWithTLSHandshake()
    {
        constexpr unsigned char handshakeRecord = 0x16;
        unsigned char first = 0;
        try {
            // This read comes before Poco's HTTP code sets its own time-out; without one here, a
            // client that connects and says nothing would hold the thread for good.
            socket().setReceiveTimeout(timeout);
            // Peeking leaves the byte in the socket, so the HTTP code still reads the request line
            // from its first letter. A client that closed without sending gives 0, and the HTTP
            // code then handles the end.
            return socket().receiveBytes(&first, 1, MSG_PEEK) == 1 && first == handshakeRecord;
        } catch (const Poco::Exception&) {
            return false;  // the HTTP connection meets the same time-out or error
        }
    }

    // Answers, then reads what the client sends until it has closed its
    // side: closing with its handshake still unread would reset the
    // connection, and the client might lose the answer.
    void refuse()
    {
        static const std::string refusal =
            "HTTP/1.1 400 Bad Request\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
        try {
            socket().sendBytes(refusal.data(), static_cast<int>(refusal.size()));
            // Ends the sending side alone, so the client sees the end of the answer while its own
            // bytes can still be read.
            socket().shutdownSend();
            char unread[4096];
            while (socket().receiveBytes(unread, sizeof unread) > 0) {
            }
        } catch (const Poco::Exception&) {
            // The client went first, or kept silent past the time-out.
        }
    }

    // Works on a copy of the same socket. Poco's socket copies share one implementation, so a
    // shutdown through this one also ends a read in Connection.
    Poco::Net::HTTPServerConnection http;
    Poco::Timespan timeout;
    bool secure;
};

// Gives the TCP server a Connection for each accepted socket, all sharing the same parameters and
// handler factory; the server deletes the connection when it is done.
class ServiceStandIn::ConnectionFactory : public Poco::Net::TCPServerConnectionFactory {
public:
    ConnectionFactory(Poco::Net::HTTPServerParams::Ptr params, Poco::Net::HTTPRequestHandlerFactory::Ptr handlers,
        bool secure)
        : params(std::move(params))
        , handlers(std::move(handlers))
        , secure(secure)
    {
    }

    Poco::Net::TCPServerConnection* createConnection(const Poco::Net::StreamSocket& socket) override
    {
        return new Connection(socket, params, handlers, secure);
    }

private:
    Poco::Net::HTTPServerParams::Ptr params;
    Poco::Net::HTTPRequestHandlerFactory::Ptr handlers;
    bool secure;
};

ServiceStandIn::ServiceStandIn()
    : ServiceStandIn(Options())
{
}

ServiceStandIn::ServiceStandIn(const Options& options)
    : options(options)
{
    const Poco::Net::SocketAddress address(options.host, options.port);
    std::unique_ptr<Poco::Net::ServerSocket> socket;
    // TLS needs both files; with either one missing the server speaks plain HTTP.
    const bool secure = !options.certificateFile.empty() && !options.privateKeyFile.empty();
    if (secure) {
        Poco::Net::Context::Params params;
        params.privateKeyFile = options.privateKeyFile;
        params.certificateFile = options.certificateFile;
        // Clients are not asked for certificates, so no authorities need to be loaded either.
        params.verificationMode = Poco::Net::Context::VERIFY_NONE;
        params.loadDefaultCAs = false;
        Poco::Net::Context::Ptr context = new Poco::Net::Context(Poco::Net::Context::TLS_SERVER_USE, params);
        // The socket is bound and listening once constructed, with up to 64 connections waiting,
        // so a client may connect even before the server starts.
        socket = std::make_unique<Poco::Net::SecureServerSocket>(address, 64, context);
    } else {
        socket = std::make_unique<Poco::Net::ServerSocket>(address, 64);
    }
    // Asked of the socket, because port 0 in the options lets the system choose one.
    boundPort = socket->address().port();
    // A process the test's program starts (a web view's helper, say) must
    // not inherit the listening socket: it would outlive the stand-in, and
    // connections to a stand-in that is gone would wait for an answer
    // instead of being refused.
    fcntl(socket->impl()->sockfd(), F_SETFD, FD_CLOEXEC);
    Poco::Net::HTTPServerParams::Ptr params = new Poco::Net::HTTPServerParams;
    params->setKeepAlive(true);
    params->setMaxThreads(serverThreads);
    params->setTimeout(Poco::Timespan(10, 0));
    // A pool of its own, so that joining it in the destructor waits for this server's threads and
    // no others.
    threads = std::make_unique<Poco::ThreadPool>(1, serverThreads);
    // Kept as a member beside the shared pointer, as the destructor needs it for stopAll().
    handlers = new HandlerFactory(*this);
    const Poco::Net::HTTPRequestHandlerFactory::Ptr handlerFactory(handlers);
    // A TCPServer rather than an HTTPServer, since the latter makes its own connections and would
    // bypass Connection. The server keeps a handle to the same socket implementation, so the local
    // object may go, and a secure socket stays secure although passed as its base type.
    server = std::make_unique<Poco::Net::TCPServer>(
        new ConnectionFactory(params, handlerFactory, secure), *threads, *socket, params);
    // Started last: from here on, other threads call into this object.
    server->start();
}

// The order matters. Waiting handlers are woken first, or joining could take as long as their
// 30-second limit; then no more connections are accepted, the open ones are shut, and the threads
// are joined while the members they use still exist.
ServiceStandIn::~ServiceStandIn()
{
    {
        // Set under the mutex so that a handler just about to wait cannot miss it.
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    heldReleased.notify_all();
    server->stop();
    handlers->stopAll();
    threads->joinAll();
}

Poco::UInt16 ServiceStandIn::port() const
{
    // Needs no lock: it is set once, before the server starts.
    return boundPort;
}

// Lets the system pick a free port, then closes the socket on return, so a connection finds no
// listener there until something else takes the port.
Poco::UInt16 ServiceStandIn::deadPort()
{
    Poco::Net::ServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0));
    return socket.address().port();
}

// Ends in "/", so callers append a path without a leading one. It takes no lock, which allows
// answerOperation() to call it while holding the mutex.
std::string ServiceStandIn::rootURL() const
{
    const bool secure = !options.certificateFile.empty();
    return Poco::format("%s://%s:%hu/", std::string(secure ? "https" : "http"), options.host, boundPort);
}

// Drops one leading slash, as rootURL() already ends in one: "/Token" and "Token" give the same
// address.
std::string ServiceStandIn::url(const std::string& path) const
{
    return rootURL() + (!path.empty() && path.front() == '/' ? path.substr(1) : path);
}

std::string ServiceStandIn::baseURL() const
{
    return url(apiPrefix);
}

std::string ServiceStandIn::tokenURL() const
{
    return url("/Token");
}

void ServiceStandIn::editAccount(const std::function<void(ServiceAccount&)>& f)
{
    std::lock_guard<std::mutex> lock(mutex);
    contentPages.clear();
    f(account);
}

ServiceAccount ServiceStandIn::accountCopy() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return account;
}

// Like the other switches, takes effect for requests whose copy of the switches is taken after
// this.
void ServiceStandIn::setCompression(StandInCompression compression)
{
    std::lock_guard<std::mutex> lock(mutex);
    current.compression = compression;
}

void ServiceStandIn::setOmitDate(bool omit)
{
    std::lock_guard<std::mutex> lock(mutex);
    current.omitDate = omit;
}

void ServiceStandIn::setDelay(const Poco::Timespan& delay)
{
    std::lock_guard<std::mutex> lock(mutex);
    current.delay = delay;
}

// In bytes per second, for content files below "/files/"; 0 sends at full speed.
void ServiceStandIn::setFileRate(Poco::UInt64 bytesPerSecond)
{
    std::lock_guard<std::mutex> lock(mutex);
    current.fileRate = bytesPerSecond;
}

// Takes an operation, a full path, or a path prefix ending in "/". A reply that has already passed
// its wait is not affected.
void ServiceStandIn::holdOperation(const std::string& operation)
{
    std::lock_guard<std::mutex> lock(mutex);
    heldOperations.insert(operation);
}

// The count is of body bytes as sent, so after compression. Naming the same operation again
// replaces its count.
void ServiceStandIn::stallOperation(const std::string& operation, std::size_t sentBytes)
{
    std::lock_guard<std::mutex> lock(mutex);
    stalledOperations[operation] = sentBytes;
}

// Ends both a hold and a stall. The name must be the one given when holding: "/files/7/zip" does
// not release "/files/".
void ServiceStandIn::releaseOperation(const std::string& operation)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        heldOperations.erase(operation);
        stalledOperations.erase(operation);
    }
    heldReleased.notify_all();
}

void ServiceStandIn::setCookie(const std::string& setCookieValue)
{
    std::lock_guard<std::mutex> lock(mutex);
    current.cookie = setCookieValue;
}

// Found by exact operation name, or by full path for anything that is not an operation; prefixes
// do not work here. It comes before the authorization check and before routes.
void ServiceStandIn::failOperation(const std::string& operation, const StandInReply& reply)
{
    std::lock_guard<std::mutex> lock(mutex);
    current.failures[operation] = reply;
}

void ServiceStandIn::releaseHeld()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        heldOperations.clear();
        stalledOperations.clear();
    }
    heldReleased.notify_all();
}

// Counts replies waiting in a hold or a stall, so a test can wait until one has really arrived
// there before it acts.
int ServiceStandIn::heldReplies() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return held;
}

void ServiceStandIn::waitWhileHeld(const StandInRequest& request)
{
    std::unique_lock<std::mutex> lock(mutex);
    waitWhileNamed(lock, [&] { return anyNames(heldOperations, request); });
}

// Reports the stall without waiting, because the handler must send the first bytes between this
// and waitWhileStalled().
bool ServiceStandIn::stalls(const StandInRequest& request, std::size_t& sentBytes) const
{
    std::lock_guard<std::mutex> lock(mutex);
    for (const auto& [name, bytes] : stalledOperations) {
        if (names(name, request)) {
            sentBytes = bytes;
            return true;
        }
    }
    return false;
}

void ServiceStandIn::waitWhileStalled(const StandInRequest& request)
{
    std::unique_lock<std::mutex> lock(mutex);
    waitWhileNamed(lock, [&] {
        return std::any_of(stalledOperations.begin(), stalledOperations.end(),
                           [&](const auto& stalled) { return names(stalled.first, request); });
    });
}

// Expects the mutex to be locked by the caller, as the condition reads the guarded names; the wait
// gives it up meanwhile, so releases can get in.
void ServiceStandIn::waitWhileNamed(std::unique_lock<std::mutex>& lock, const std::function<bool()>& named)
{
    if (!named())
        return;
    ++held;
    // The names are checked anew at each wake-up, since a release may have been for another reply.
    // After 30 seconds the reply goes out anyway, so a forgotten release cannot hang a test for
    // good.
    heldReleased.wait_for(lock, std::chrono::seconds(30), [&] { return stopping || !named(); });
    --held;
}

void ServiceStandIn::clearFailures()
{
    std::lock_guard<std::mutex> lock(mutex);
    current.failures.clear();
}

// The path is compared whole and without the query. A route also overrides an operation, if given
// its full "/api2/" path, and clearFailures() leaves it in place.
void ServiceStandIn::route(const std::string& path, const StandInReply& reply)
{
    std::lock_guard<std::mutex> lock(mutex);
    current.routes[path] = reply;
}

std::vector<StandInRequest> ServiceStandIn::requests() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return received;
}

// With nothing logged, a request with default values is returned.
StandInRequest ServiceStandIn::lastRequest() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return received.empty() ? StandInRequest() : received.back();
}

void ServiceStandIn::clearLog()
{
    std::lock_guard<std::mutex> lock(mutex);
    received.clear();
}

StandInReply ServiceStandIn::serviceError(int status, const std::string& message)
{
    return jsonReply(object({{"Message", message}}), status);
}

void ServiceStandIn::log(const StandInRequest& request)
{
    std::lock_guard<std::mutex> lock(mutex);
    received.push_back(request);
}

// Copies under the mutex, so the handler can read the switches afterwards without holding it.
ServiceStandIn::Switches ServiceStandIn::switches() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return current;
}

// The first match wins: set failures, then routes, then operations, and after those the token,
// files, update document, redirects, echo and pages. The lock is taken in short blocks, because
// the methods called in between take it themselves.
StandInReply ServiceStandIn::answer(const StandInRequest& request)
{
    const bool isOperation = isOperationPath(request.path);
    const std::string operation = operationOf(request.path);
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto failure = current.failures.find(operation);
        if (failure != current.failures.end())
            return failure->second;
        const auto route = current.routes.find(request.path);
        if (route != current.routes.end())
            return route->second;
    }
    if (isOperation)
        return answerOperation(operation, request);
    if (request.path == "/Token")
        return answerToken(request);
    if (request.path.compare(0, 7, "/files/") == 0 || request.path.compare(0, 10, "/pictures/") == 0)
        return answerFile(request);
    if (request.path == "/update/VornPlayer.xml") {
        std::lock_guard<std::mutex> lock(mutex);
        // With no version offered the request falls through to the later cases and, unless a page
        // has this path, ends as a 404.
        if (!account.offeredAppVersion.empty()) {
            return standInReply(200, "<?xml version=\"1.0\"?>\n<SoftwareUpdate><AppVersion>" + account.offeredAppVersion
                    + "</AppVersion><DownloadURL></DownloadURL><Signature></Signature></SoftwareUpdate>\n",
                "text/xml");
        }
    }
    if (request.path.compare(0, 10, "/redirect/") == 0)
        return answerRedirect(request);
    // Sends back what arrived, so a test can see which method, body, cookies and authorization a
    // client kept after following redirects.
    if (request.path == "/redirected" || request.path == "/echo") {
        return jsonReply(object({{"method", request.method}, {"body", request.body},
            {"cookie", request.headers.get("Cookie", "")},
            {"authorization", request.headers.get("Authorization", "")}}));
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Pages are stored without the leading slash, which is cut off here.
        const auto page = account.pages.find(request.path.substr(1));
        if (page != account.pages.end())
            return standInReply(200, page->second, "text/html; charset=utf-8");
    }
    return serviceError(404, "No such page");
}

StandInReply ServiceStandIn::answerFile(const StandInRequest& request)
{
    std::string file;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (request.path.compare(0, 7, "/files/") == 0) {
            // Takes the part up to the next slash: "/files/7/zip" gives "7". Without a second
            // slash the length is huge and substr() stops at the end, so "/files/7" works as well.
            const std::string project = request.path.substr(7, request.path.find('/', 7) - 7);
            const auto download = account.downloads.find(project);
            if (download != account.downloads.end())
                file = download->second.file;
        } else {
            const auto picture = account.pictures.find(request.path.substr(10));
            if (picture != account.pictures.end())
                file = picture->second;
        }
    }
    if (file.empty())
        return serviceError(404, "No such file");
    StandInReply reply = fileReply(file, request);
    // Pictures are left unpaced, so the file rate slows downloads alone.
    reply.paced = request.path.compare(0, 7, "/files/") == 0;
    return reply;
}

StandInReply ServiceStandIn::answerRedirect(const StandInRequest& request)
{
    const Poco::URI target(request.target);
    // The number of redirects still to make, this one included; text that is not a number throws
    // and becomes a 400.
    const int remaining = Poco::NumberParser::parse(request.path.substr(10));
    std::string code = "302";
    std::string finalLocation = "/redirected";
    for (const auto& [name, value] : target.getQueryParameters()) {
        if (name == "code")
            code = value;
        else if (name == "to")
            finalLocation = value;
    }
    StandInReply reply;
    reply.status = Poco::NumberParser::parse(code);
    reply.contentType = "text/html";
    reply.body = "<html>moved</html>";
    std::string location = finalLocation;
    // Counts down to the final address: "/redirect/3?code=307" leads to 2, then 1, then
    // "/redirected". The raw query goes along unchanged, so each step uses the same code and
    // target, and encoded characters are not decoded twice.
    if (remaining > 1) {
        location = Poco::format("/redirect/%d", remaining - 1);
        if (!target.getRawQuery().empty())
            location += "?" + target.getRawQuery();
    }
    reply.headers.emplace_back("Location", location);
    return reply;
}

StandInReply ServiceStandIn::answerToken(const StandInRequest& request)
{
    std::istringstream body(request.body);
    Poco::Net::HTMLForm form;
    // The token endpoint takes a URL-encoded form, unlike the operations, which read JSON.
    form.read(body);
    std::lock_guard<std::mutex> lock(mutex);
    const std::string grant = form.get("grant_type", "");
    const bool passwordOK = grant == "password" && form.get("username", "") == account.user
        && form.get("password", "") == account.password;
    const bool refreshOK = grant == "refresh_token" && form.get("refresh_token", "") == account.refreshToken;
    if (!passwordOK && !refreshOK) {
        return jsonReply(object({{"error", std::string("invalid_grant")},
                             {"error_description", std::string("The user name or password is incorrect.")}}),
            400);
    }
    // Done after the check, so the refresh token just used is still accepted and then replaced.
    // Generation 1 becomes "access-token-2" and "refresh-token-2"; the old pair fails from now on,
    // since just the current one is compared.
    if (account.rotateTokens) {
        ++account.tokenGeneration;
        account.accessToken = "access-token-" + std::to_string(account.tokenGeneration);
        account.refreshToken = "refresh-token-" + std::to_string(account.tokenGeneration);
    }
    return jsonReply(object({{"access_token", account.accessToken}, {"token_type", std::string("Bearer")},
        {"expires_in", account.expiresIn}, {"refresh_token", account.refreshToken}, {"userName", account.user}}));
}

StandInReply ServiceStandIn::answerOperation(const std::string& operation, const StandInRequest& request)
{
    // Parsed before locking, so a malformed body throws without touching the account.
    const CallParams params(request);
    // Held for the whole operation, so each one sees and changes the account in one piece. Nothing
    // called below may lock it again.
    std::lock_guard<std::mutex> lock(mutex);
    if (account.requireAuthorization && operation != "check_version"
        && request.headers.get("Authorization", "") != "Bearer " + account.accessToken)
        return serviceError(401, "Authorization has been denied for this request.");

    if (operation == "check_version")
        return jsonReply(object({{"status", account.versionStatus}, {"url", account.updateURL}}));
    if (operation == "login")
        return jsonReply(object({{"user", account.user}}));
    if (operation == "content") {
        const Poco::JSON::Array::Ptr types = params.array("contentTypes");
        std::vector<std::string> wanted;
        for (const auto& type : *types)
            wanted.push_back(type.convert<std::string>());
        const Poco::Timestamp newerThen = parseTime(params.text("newerThen"));
        const int start = std::max(0, params.number("startIndex"));
        // The end is exclusive, so 0 and 50 ask for matches 0 to 49; without an end index the page
        // is empty.
        const int end = params.number("endIndex");
        // Covers every parameter that shapes the page. Prepared pages stay valid until the content
        // changes, so whatever changes it must clear contentPages, as editAccount() and
        // "redeem_code" do.
        const std::string pageKey = Poco::format("%s|%s|%d|%d", Poco::cat(std::string(","), wanted.begin(), wanted.end()),
            params.text("newerThen"), start, end);
        StandInReply page;
        const auto prepared = contentPages.find(pageKey);
        if (prepared != contentPages.end()) {
            page.body = prepared->second;
            return page;
        }
        page.body = "[";
        int index = 0;
        for (const ServiceContent& entry : account.content) {
            // The index counts matching records, not all records, so pages follow each other
            // without gaps whatever lies between; past the end the rest need not be looked at.
            if (index >= end)
                break; // the rest lies beyond the page
            const bool typeWanted = std::find(wanted.begin(), wanted.end(), entry.contentType) != wanted.end();
            // Strictly newer: a record modified exactly at the given time is left out.
            if (!typeWanted || entry.modified <= newerThen)
                continue;
            if (index >= start && index < end) {
                // The record's text is made once and joined by hand here, which avoids turning the
                // whole list into JSON for each page.
                if (entry.text.empty())
                    entry.text = toJSON(entry.record);
                // More than the opening bracket means a record is already there.
                if (page.body.size() > 1)
                    page.body += ",";
                page.body += entry.text;
            }
            ++index;
        }
        page.body += "]";
        contentPages[pageKey] = page.body;
        return page;
    }
    if (operation == "invalid_content")
        return jsonReply(account.invalidContent);
    if (operation == "shops")
        return jsonReply(account.shops);
    if (operation == "subscriptions")
        return jsonReply(account.subscriptions);
    if (operation == "share_info") {
        const std::string project = params.text("projectID");
        return jsonReply(object({{"url", rootURL() + "titles/" + project},
            {"imageURL", rootURL() + "pictures/" + project + ".jpg"},
            {"defaultText", "I rated this " + params.text("rating") + " stars"},
            {"defaultSubject", std::string("A title I like")},
            {"postURL", rootURL() + "share?type=" + params.text("shareType") + "&project=" + project}}));
    }
    if (operation == "download") {
        const std::string project = params.text("projectID");
        const std::string url = account.downloadURL.empty()
            ? rootURL() + "files/" + project + "/" + params.text("localUploadType")
            : account.downloadURL;
        // A project with a file of its own names that file's type; others get the account's
        // general one.
        const auto served = account.downloads.find(project);
        const std::string fileType =
            served == account.downloads.end() ? account.downloadFileType : served->second.fileType;
        // The client sends downloadInfos back with "report", which raises the count of reports
        // from the 0 given here.
        return jsonReply(object({{"url", url}, {"fileType", fileType},
            {"downloadInfos", object({{"ticket", "ticket-" + project}, {"reports", 0}})}}));
    }
    if (operation == "cast_token") {
        const std::string token = account.castToken.empty()
            ? "cast-" + params.text("projectID") + "-" + params.text("deviceId")
            : account.castToken;
        return jsonReply(object({{"token", token}}));
    }
    if (operation == "report") {
        // Missing or null infos start a new object, so the count becomes 1. The count lives in
        // what the client sends, not in the account, and the other members go back unchanged.
        Poco::JSON::Object::Ptr infos = params.values->has("downloadInfos") && !params.values->isNull("downloadInfos")
            ? params.values->getObject("downloadInfos")
            : Poco::JSON::Object::Ptr(new Poco::JSON::Object);
        infos->set("reports", infos->optValue<int>("reports", 0) + 1);
        return jsonReply(object({{"status", 1}, {"downloadInfos", infos}}));
    }
    if (operation == "register_device") {
        const std::string guid = params.text("guid");
        // Removed first in either case, so registering twice leaves one entry, now the last. Any
        // value but "true" just unregisters.
        account.devices.erase(std::remove(account.devices.begin(), account.devices.end(), guid), account.devices.end());
        if (params.text("register") == "true")
            account.devices.push_back(guid);
        return jsonReply(object({{"ok", true}}));
    }
    // Must come before the plain "dialog" case, which answers other methods with the dialog
    // itself. The submission is stored before the answer is looked up, so dialogs without an
    // answer of their own are recorded too.
    if (operation == "dialog" && request.method == "POST") {
        account.dialogSubmissions.push_back(params.values);
        const auto answer = account.dialogAnswers.find(params.text("dialog"));
        if (answer != account.dialogAnswers.end())
            return jsonReply(object({{"message", answer->second}}));
        return jsonReply(object({{"message", "Thank you, " + params.text("dialog") + " was received."}}));
    }
    if (operation == "dialog") {
        const auto dialog = account.dialogs.find(params.text("dialog"));
        if (dialog == account.dialogs.end())
            return serviceError(500, "An error has occurred. ---> Unknown dialog " + params.text("dialog"));
        return jsonReply(dialog->second);
    }
    if (operation == "redeem_code") {
        const auto code = account.redeemCodes.find(params.text("code"));
        if (code == account.redeemCodes.end())
            return jsonReply(object({{"ok", false}, {"message", std::string("This code is not valid.")}}));
        // The content moves from the grant to the account, so redeeming again still succeeds with
        // the same message but adds nothing.
        const auto granted = account.redeemContent.find(code->first);
        if (granted != account.redeemContent.end()) {
            ServiceContent content = granted->second;
            // Dated now, so a client that asks for anything newer than its last load receives it.
            content.modified = Poco::Timestamp();
            content.record->set("ContentModifiedDate", formatTime(content.modified));
            // The record has just changed, so a text made earlier would carry the old date; the
            // pages below are dropped for a like reason.
            content.text.clear();
            account.content.push_back(content);
            account.redeemContent.erase(granted);
            contentPages.clear();
        }
        return jsonReply(object({{"ok", true}, {"message", code->second}}));
    }
    if (operation == "cloud_data") {
        const Poco::Timestamp since = parseTime(params.text("since"));
        // Type and ID of what the client sends in this call, kept so that the reply does not send
        // it back.
        std::vector<std::pair<std::string, std::string>> sent;
        for (const auto& item : *params.array("data")) {
            const Poco::JSON::Object::Ptr record = item.extract<Poco::JSON::Object::Ptr>();
            ServiceCloudRecord incoming{record->getValue<std::string>("ID"), record->getValue<std::string>("data"),
                parseTime(record->getValue<std::string>("date")), record->getValue<std::string>("type")};
            sent.emplace_back(incoming.type, incoming.ID);
            // ID and type together identify a record, so the same ID may occur under two types.
            auto existing = std::find_if(account.cloudData.begin(), account.cloudData.end(),
                [&](const ServiceCloudRecord& r) { return r.ID == incoming.ID && r.type == incoming.type; });
            if (existing == account.cloudData.end())
                account.cloudData.push_back(incoming);
            else if (existing->date <= incoming.date)
                *existing = incoming;
        }
        Poco::JSON::Array::Ptr reply = new Poco::JSON::Array;
        for (const ServiceCloudRecord& record : account.cloudData) {
            const bool justSent =
                std::find(sent.begin(), sent.end(), std::make_pair(record.type, record.ID)) != sent.end();
            // Strictly later than the client's last synchronisation, as with content.
            if (record.date > since && !justSent) {
                reply->add(object({{"ID", record.ID}, {"data", record.data}, {"date", formatTime(record.date)},
                    {"type", record.type}}));
            }
        }
        return jsonReply(reply);
    }
    if (operation == "support_request") {
        account.supportRequests.push_back(params.values);
        return jsonReply(object({{"url", rootURL() + "support/1"},
            {"message", std::string("Thank you, your request was received.")}}));
    }
    if (operation == "activate_action_token") {
        const auto token = account.actionTokens.find(params.text("actionToken"));
        if (token == account.actionTokens.end())
            return serviceError(500, "An error has occurred. ---> The action token is not valid.");
        Poco::JSON::Array::Ptr reply = new Poco::JSON::Array;
        // Pairs are sent as a list, which keeps their order and any repeated names. The token
        // stays valid afterwards.
        for (const auto& [name, value] : token->second)
            reply->add(object({{"Name", name}, {"Value", value}}));
        return jsonReply(reply);
    }
    if (operation == "shop_items") {
        const int start = std::max(0, params.number("startIndex"));
        const int count = params.number("maxCount");
        Poco::JSON::Array::Ptr reply = new Poco::JSON::Array;
        // A count of 0 or less means all the rest: start 10 with count 5 gives items 10 to 14,
        // with count 0 everything from 10.
        for (int i = start; i < static_cast<int>(account.shopItems->size()) && (count <= 0 || i < start + count); ++i)
            reply->add(account.shopItems->get(i));
        return jsonReply(reply);
    }
    if (operation == "blog_articles") {
        // Ten articles when no number is given; an explicit 0 gives none, unlike "shop_items".
        const int count = params.number("numItems", 10);
        Poco::JSON::Array::Ptr reply = new Poco::JSON::Array;
        for (int i = 0; i < static_cast<int>(account.news->size()) && i < count; ++i)
            reply->add(account.news->get(i));
        return jsonReply(reply);
    }
    return serviceError(404, "Unknown operation " + operation);
}

} // namespace VornTest
