#include "files/DownloadConnection.h"

#include <Poco/Net/Context.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/HTTPSClientSession.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/SSLManager.h>

#include <istream>

namespace Zida {

namespace {

constexpr int maxRedirects = 29;
// A body this small is cheaper to read than a new connection.
constexpr Poco::UInt64 drainLimit = 64 * 1024;
// A server that stops sending must not hold the transfer thread (and with
// it a pause, a cancel or the destruction of the download) for long.
const Poco::Timespan receiveTimeout(30, 0);

Poco::Net::Context::Ptr tlsContext()
{
    static const Poco::Net::Context::Ptr context = [] {
        Poco::Net::Context::Params params;
        params.verificationMode = Poco::Net::Context::VERIFY_RELAXED;
        params.loadDefaultCAs = true;
        return Poco::Net::Context::Ptr(new Poco::Net::Context(Poco::Net::Context::TLS_CLIENT_USE, params));
    }();
    return context;
}

bool isRedirect(Poco::Net::HTTPResponse::HTTPStatus status)
{
    using R = Poco::Net::HTTPResponse;
    return status == R::HTTP_MOVED_PERMANENTLY || status == R::HTTP_FOUND || status == R::HTTP_SEE_OTHER
        || status == R::HTTP_TEMPORARY_REDIRECT;
}

} // namespace

DownloadConnection::DownloadConnection(const URI& uri)
{
    connectTo(uri);
}

void DownloadConnection::connectTo(const URI& uri)
{
    if (uri.getScheme() == "https")
        session = std::make_unique<Poco::Net::HTTPSClientSession>(uri.getHost(), uri.getPort(), tlsContext());
    else
        session = std::make_unique<Poco::Net::HTTPClientSession>(uri.getHost(), uri.getPort());
    session->setKeepAlive(true);
    session->setTimeout(receiveTimeout);
}

std::istream& DownloadConnection::get(URI& uri, const std::string& range, Poco::Net::HTTPResponse& response)
{
    if (bodyPending)
        session->reset();
    for (int redirects = 0;; ++redirects) {
        if (redirects > maxRedirects)
            throw Poco::Net::HTTPException("Too many redirects", uri.toString());
        const bool sameScheme = (uri.getScheme() == "https") == (dynamic_cast<Poco::Net::HTTPSClientSession*>(session.get()) != nullptr);
        if (!sameScheme)
            connectTo(uri);
        else if (session->getHost() != uri.getHost() || session->getPort() != uri.getPort()) {
            session->reset();
            session->setHost(uri.getHost());
            session->setPort(uri.getPort());
        }
        Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, uri.getPathAndRawQuery(),
                                       Poco::Net::HTTPMessage::HTTP_1_1);
        request.set("Range", range);
        session->sendRequest(request);
        response = Poco::Net::HTTPResponse();
        body = &session->receiveResponse(response);
        bodyPending = true;
        const auto status = response.getStatus();
        if (isRedirect(status)) {
            uri.resolve(response.get("Location"));
            session->reset();
            continue;
        }
        if (status != Poco::Net::HTTPResponse::HTTP_OK && status != Poco::Net::HTTPResponse::HTTP_PARTIAL_CONTENT) {
            session->reset();
            bodyPending = false;
            throw Poco::Net::HTTPException(response.getReason(), static_cast<int>(status));
        }
        return *body;
    }
}

void DownloadConnection::finishBody(Poco::UInt64 unreadBytes)
{
    if (!bodyPending)
        return;
    bodyPending = false;
    if (unreadBytes > drainLimit || !body) {
        session->reset();
        return;
    }
    char sink[4096];
    while (unreadBytes > 0 && *body) {
        body->read(sink, static_cast<std::streamsize>(std::min<Poco::UInt64>(sizeof sink, unreadBytes)));
        unreadBytes -= static_cast<Poco::UInt64>(body->gcount());
        if (body->gcount() == 0)
            break;
    }
    if (unreadBytes > 0)
        session->reset();
}

} // namespace Zida
