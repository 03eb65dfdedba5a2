/*
 * Runs a Poco HTTP server whose answers a test can set, delay and inspect. A request reaches
 * Factory, which makes a Handler; that logs the target, looks up a Reply by path and writes it
 * out. Test and server threads share the reply table, the log and the hold state, all guarded by
 * one mutex. A held answer stops halfway in hold() until release() opens the gate.
 */
#include "SoftwareUpdate/support/UpdateServer.h"

#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServer.h>
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/URI.h>

#include <chrono>

namespace SUTest {

namespace {

class Handler : public Poco::Net::HTTPRequestHandler {
public:
    explicit Handler(UpdateServer& owner) : owner(owner) {}

    void handleRequest(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response) override
    {
        // Logged before the lookup, so requests answered with 404 show up in requests() too, with
        // their query strings.
        owner.log(request.getURI());
        Reply reply;
        // The query is dropped for the lookup: a reply set for "/info.xml" also answers
        // "/info.xml?Component=App".
        if (!owner.find(Poco::URI(request.getURI()).getPath(), reply)) {
            response.setStatusAndReason(Poco::Net::HTTPResponse::HTTP_NOT_FOUND);
            response.setContentLength(0);
            response.send();
            return;
        }
        response.setStatus(static_cast<Poco::Net::HTTPResponse::HTTPStatus>(reply.status));
        if (!reply.location.empty()) {
            response.set("Location", reply.location);
        }
        if (!reply.contentDisposition.empty()) {
            response.set("Content-disposition", reply.contentDisposition);
        }
        // Chunked answers carry no length, so announcedLength has no effect on them.
        if (reply.chunked) {
            response.setChunkedTransferEncoding(true);
        } else {
            response.setContentLength64(reply.announcedLength >= 0 ? reply.announcedLength
                                                                   : static_cast<long long>(reply.body.size()));
        }
        std::ostream& out = response.send();
        // A body of 1000 bytes is held for holdAfter 0 to 999; with 1000 or more it is sent in one
        // go.
        if (reply.holdAfter >= 0 && reply.holdAfter < static_cast<long long>(reply.body.size())) {
            out.write(reply.body.data(), reply.holdAfter);
            // Without the flush the first part could sit in the buffer while the handler waits,
            // and the client would not see it.
            out.flush();
            owner.hold();
            out.write(reply.body.data() + reply.holdAfter, static_cast<std::streamsize>(reply.body.size() - reply.holdAfter));
        } else {
            out.write(reply.body.data(), static_cast<std::streamsize>(reply.body.size()));
        }
    }

private:
    UpdateServer& owner;
};

class Factory : public Poco::Net::HTTPRequestHandlerFactory {
public:
    explicit Factory(UpdateServer& owner) : owner(owner) {}
    Poco::Net::HTTPRequestHandler* createRequestHandler(const Poco::Net::HTTPServerRequest&) override
    {
        // The server deletes the handler once the request is done.
        return new Handler(owner);
    }

private:
    UpdateServer& owner;
};

} // namespace

UpdateServer::UpdateServer()
{
    // Port 0 lets the system pick a free port; url() asks the server for the number.
    Poco::Net::ServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0));
    auto* params = new Poco::Net::HTTPServerParams;
    params->setKeepAlive(false);
    server = std::make_unique<Poco::Net::HTTPServer>(new Factory(*this), socket, params);
    server->start();
}

UpdateServer::~UpdateServer()
{
    // Has to come before the stop: a handler still waiting in hold() would otherwise delay it.
    release();
    server->stopAll(true);
}

std::string UpdateServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(server->port()) + path;
}

void UpdateServer::set(const std::string& path, const Reply& reply)
{
    std::lock_guard<std::mutex> lock(mutex);
    replies[path] = reply;
}

bool UpdateServer::find(const std::string& path, Reply& reply) const
{
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = replies.find(path);
    if (found == replies.end()) {
        return false;
    }
    // Copied out under the lock, so the handler can send it without holding the mutex.
    reply = found->second;
    return true;
}

std::vector<std::string> UpdateServer::requests() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return log_;
}

void UpdateServer::log(const std::string& target)
{
    std::lock_guard<std::mutex> lock(mutex);
    log_.push_back(target);
}

void UpdateServer::hold()
{
    std::unique_lock<std::mutex> lock(mutex);
    ++waiting;
    // Bounded, so that a failing test cannot hang the server's shutdown.
    released.wait_for(lock, std::chrono::seconds(120), [this] { return open; });
    --waiting;
}

bool UpdateServer::holding() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return waiting > 0;
}

void UpdateServer::release()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The gate stays open from here on, so later holds return at once.
        open = true;
    }
    released.notify_all();
}

} // namespace SUTest
