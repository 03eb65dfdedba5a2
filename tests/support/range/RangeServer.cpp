/*
 * Serves a ServedContent over HTTP on the loopback address, with Poco's server creating a
 * ContentHandler for each request. The handler works out the range to answer with, lets the
 * owner's fault switches change the answer, then sends the body block by block. Handlers run on
 * pool threads while a test changes the switches, so the switches are atomics and the range log
 * has a mutex. Handlers keep a reference to the RangeServer, which is why its destructor waits for
 * their threads.
 */
#include "support/range/RangeServer.h"

#include <Poco/Exception.h>
#include <Poco/Format.h>
#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServer.h>
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerRequestImpl.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/NumberParser.h>
#include <Poco/Thread.h>
#include <Poco/ThreadPool.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace VornTest {

namespace {

// Uses up one count of a fault switch and tells whether there was one. The exchange succeeds only
// if no other handler changed the counter in between; a failed one reloads value and the loop
// tests it again. With the counter at 1 and two requests at once, one gets true and the other sees
// 0 and gets false.
bool takeOne(std::atomic<int>& counter)
{
    int value = counter.load();
    while (value > 0) {
        if (counter.compare_exchange_weak(value, value - 1))
            return true;
    }
    return false;
}

// Closes the connection with nothing (more) said, as a server that went
// away leaves it: the client sees it end, unanswered or part-way through the
// answer.
void hangUp(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response)
{
    response.setKeepAlive(false);
    try {
        // Only Poco's implementation class gives access to the socket, hence the cast.
        static_cast<Poco::Net::HTTPServerRequestImpl&>(request).socket().shutdown();
    } catch (const Poco::Exception&) {
        // The client went first.
    }
}

class ContentHandler : public Poco::Net::HTTPRequestHandler {
public:
    explicit ContentHandler(RangeServer& owner) : owner(owner) {}

    void handleRequest(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response) override
    {
        using Poco::Net::HTTPResponse;
        const ServedContent& content = owner.content();
        // Any other path is answered with the content.
        if (request.getURI() == "/redirect") {
            response.redirect("/content/movie.zip", HTTPResponse::HTTP_FOUND);
            return;
        }
        // Starts out as the whole content; parseRange overwrites just what the header names, so
        // "bytes=100-" keeps the content's end as last.
        Poco::UInt64 first = 0;
        Poco::UInt64 last = content.size() - 1;
        const bool ranged = parseRange(request.get("Range", ""), first, last);
        // Logged ahead of the faults, so ranges() also holds requests that were then refused or
        // left unanswered.
        if (ranged)
            owner.logRange(first, last);
        if (owner.gone) {
            hangUp(request, response);
            return;
        }
        // Returns before the switches below are looked at, so a failed answer uses up none of
        // their counts.
        if (takeOne(owner.failNext)) {
            response.setStatusAndReason(HTTPResponse::HTTP_INTERNAL_SERVER_ERROR);
            response.setContentLength(0);
            response.send();
            return;
        }
        // The order of the tests matters: wholeContentNext is counted down only for a range
        // request that ignoreRanges has not already turned into a whole answer.
        if (!ranged || owner.ignoreRanges || takeOne(owner.wholeContentNext)) {
            first = 0;
            last = content.size() - 1;
            response.setStatus(HTTPResponse::HTTP_OK);
        } else {
            last = takeOne(owner.toTheEndNext) ? content.size() - 1 : std::min(last, content.size() - 1);
            // A range of one byte has nothing to spare, so it is left alone and the count stays
            // for a later request. Otherwise 100-199 becomes 101-199, in the body as in
            // Content-Range.
            if (last > first && takeOne(owner.shiftRangeNext))
                ++first;
            response.setStatus(HTTPResponse::HTTP_PARTIAL_CONTENT);
            const Poco::UInt64 stated =
                takeOne(owner.otherSizeNext) ? content.size() + owner.otherSizeBy : content.size();
            if (!owner.omitContentRange)
                response.set("Content-Range", Poco::format("bytes %Lu-%Lu/%Lu", first, last, stated));
        }
        const Poco::UInt64 source = first;
        // Both ends are inclusive: 101-199 is 99 bytes. For an empty content last has wrapped to
        // the highest value, and adding 1 brings the length back to 0.
        const Poco::UInt64 length = last - first + 1;
        response.setContentLength64(static_cast<Poco::Int64>(length));
        const bool drop = takeOne(owner.dropNext);
        std::ostream& out = response.send();
        // The header has announced the full length already; a dropped answer sends half of it, 49
        // of 99 bytes, so the client can tell that the rest is lacking.
        sendBody(out, source, drop ? length / 2 : length);
        if (owner.gone) {
            hangUp(request, response);
            return;
        }
        // The flush hands over the half body first; the exception then makes Poco give up the
        // connection instead of keeping it alive.
        if (drop) {
            out.flush();
            throw Poco::IOException("Connection dropped on purpose");
        }
    }

private:
    // Understands "bytes=a-b" and "bytes=a-". Without the prefix or the dash it returns false and
    // leaves both ends as they were.
    static bool parseRange(const std::string& value, Poco::UInt64& first, Poco::UInt64& last)
    {
        if (value.compare(0, 6, "bytes=") != 0)
            return false;
        const std::size_t dash = value.find('-', 6);
        if (dash == std::string::npos)
            return false;
        first = Poco::NumberParser::parseUnsigned64(value.substr(6, dash - 6));
        const std::string end = value.substr(dash + 1);
        if (!end.empty())
            last = Poco::NumberParser::parseUnsigned64(end);
        return true;
    }

    // The switches are read anew for every block, so a test can hold, slow down or cut off an
    // answer that is already on its way.
    void sendBody(std::ostream& out, Poco::UInt64 position, Poco::UInt64 count)
    {
        std::vector<char> block(16384);
        while (count > 0 && out && !owner.stopping && !owner.gone) {
            while (position >= owner.holdAt && !owner.stopping && !owner.gone)
                Poco::Thread::sleep(5);
            // A block also ends at holdAt, so the hold is exact: at position 10000 with holdAt
            // 20000 at most 10000 bytes go out.
            const std::size_t n = static_cast<std::size_t>(std::min<Poco::UInt64>(
                {count, block.size(), owner.holdAt - position}));
            owner.content().read(position, block.data(), n);
            out.write(block.data(), static_cast<std::streamsize>(n));
            out.flush();
            owner.countSent(n);
            position += n;
            count -= n;
            // Each block waits its own share of the second, so the rate is
            // never exceeded, not even to catch up after a late block.
            const Poco::UInt64 rate = position > owner.trickleFrom ? owner.trickleBytesPerSecond.load()
                                                                   : owner.bytesPerSecond.load();
            // A rate of 0 skips both the pause and the division. A full block of 16384 bytes at
            // 49152 bytes per second pauses for 333333 microseconds.
            if (rate > 0)
                std::this_thread::sleep_for(std::chrono::microseconds(n * 1000000 / rate));
        }
    }

    RangeServer& owner;
};

// Poco deletes the handler after its request, so no state passes from one request to the next
// except through owner.
class HandlerFactory : public Poco::Net::HTTPRequestHandlerFactory {
public:
    explicit HandlerFactory(RangeServer& owner) : owner(owner) {}
    Poco::Net::HTTPRequestHandler* createRequestHandler(const Poco::Net::HTTPServerRequest&) override
    {
        return new ContentHandler(owner);
    }

private:
    RangeServer& owner;
};

} // namespace

RangeServer::RangeServer(std::shared_ptr<const ServedContent> content) : served(std::move(content))
{
    Poco::Net::ServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0));
    Poco::Net::HTTPServerParams::Ptr params = new Poco::Net::HTTPServerParams;
    params->setMaxThreads(16);
    params->setKeepAlive(true);
    // The same limit as in the parameters. A held answer occupies its thread until it is released.
    threads = std::make_unique<Poco::ThreadPool>(1, 16);
    server = std::make_unique<Poco::Net::HTTPServer>(new HandlerFactory(*this), *threads, socket, params);
    server->start();
}

RangeServer::~RangeServer()
{
    // Must come before the joins: a handler waiting at holdAt leaves its loop only when released,
    // and joinAll would wait for it forever.
    stopping = true;
    holdAt = ~Poco::UInt64(0);
    server->stopAll(true);
    // A handler may still be between two blocks; it uses this object.
    threads->joinAll();
    server.reset();
}

std::string RangeServer::url() const
{
    return Poco::format("http://127.0.0.1:%hu/content/movie.zip", server->port());
}

std::string RangeServer::redirectingUrl() const
{
    return Poco::format("http://127.0.0.1:%hu/redirect", server->port());
}

std::vector<std::pair<Poco::UInt64, Poco::UInt64>> RangeServer::ranges() const
{
    // Returns a copy made under the lock, so the caller can walk through it while handlers go on
    // logging.
    std::lock_guard<std::mutex> lock(logMutex);
    return log;
}

void RangeServer::logRange(Poco::UInt64 first, Poco::UInt64 last)
{
    std::lock_guard<std::mutex> lock(logMutex);
    log.emplace_back(first, last);
}

} // namespace VornTest
