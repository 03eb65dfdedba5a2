/*
 * Sends a GET or POST through a Poco client session, follows redirects and returns the reply body
 * as a stream, inflated where the server compressed it. Each hop picks a session, attaches the
 * cookies for its host, sends, and registers the connection with PendingCalls before waiting for
 * the reply. The stream returned still reads from that connection, so this object and any session
 * passed in must outlive the reading.
 */
#include "net/WebRequestPoco.h"

#include "net/CheckedHTTPResponse.h"
#include "net/NetworkSettings.h"
#include "net/PendingCalls.h"
#include "net/WebDataStorePoco.h"
#include "net/WebSessionPoco.h"

#include <Poco/Bugcheck.h>
#include <Poco/InflatingStream.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPCookie.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/NetException.h>
#include <Poco/NullStream.h>
#include <Poco/StreamCopier.h>

namespace Zida {

const std::string CONTENT_ENCODING = "Content-Encoding";

namespace {

// The count starts at 0 for the first request, so 29 redirects are followed, 30 requests in all,
// and a thirtieth redirect throws.
constexpr int maxRedirects = 29;

std::string originOf(const URI& uri)
{
    return uri.getScheme() + "://" + uri.getAuthority();
}

// Other 3xx replies, such as 304, count as final replies.
bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307;
}

} // namespace

// Ownership is settled here: without a session the request makes its own later, in sessionFor, and
// deletes it; a session passed in stays the caller's.
WebRequestPoco::WebRequestPoco(const URI& uri, void* params, WebSession* session)
    : WebRequestBase(uri)
    , session(session)
    , ownSession(session == nullptr)
{
    poco_assert(params == nullptr);
}

WebRequestPoco::~WebRequestPoco()
{
    // The order matters: the call is signed off while its connection still exists, and the
    // inflating stream goes before the session whose stream it reads.
    endPendingCall();
    decodedStream.reset();
    if (ownSession)
        delete session;
}

WebSession* WebRequestPoco::createSession(const URI& uri, bool keepAlive)
{
    return new WebSessionPoco(uri, keepAlive);
}

WebDataStore* WebRequestPoco::createDataStore()
{
    return new WebDataStorePoco();
}

std::string WebRequestPoco::getPeerAddressString() const
{
    // Reports the address really connected to, without a name lookup; empty before the first send
    // and when the socket has no peer.
    if (!activeSession)
        return std::string();
    try {
        return activeSession->clientSession->socket().peerAddress().toString();
    } catch (const Poco::Exception&) {
        return std::string();
    }
}

void WebRequestPoco::endPendingCall()
{
    // Clearing the pointer pairs each enter with a single leave, so calling this again does
    // nothing.
    if (!pendingSession)
        return;
    PendingCalls::leave(*pendingSession);
    pendingSession = nullptr;
}

Poco::Net::HTTPClientSession* WebRequestPoco::undecodedBodySession() const
{
    // Null once the body is inflated, because the bytes on the connection are then not the ones
    // the caller reads.
    if (decodedStream || !activeSession)
        return nullptr;
    return activeSession->clientSession.get();
}

// Chooses the connection for one hop: a new session if the request owns its own, the caller's
// session if its security matches the scheme, otherwise a side session kept here.
WebSessionPoco& WebRequestPoco::sessionFor(const URI& target)
{
    const std::string& scheme = target.getScheme();
    if (scheme != "http" && scheme != "https")
        throw Poco::UnknownURISchemeException("Unsupported URL scheme", scheme);
    const bool secure = scheme == "https";
    if (ownSession) {
        delete session;
        // Nulled before the next session is made: if its constructor throws, the destructor must
        // not delete the old one again.
        session = nullptr;
        session = new WebSessionPoco(target, false);
        return static_cast<WebSessionPoco&>(*session);
    }
    auto* given = dynamic_cast<WebSessionPoco*>(session);
    if (!given)
        throw Poco::InvalidArgumentException("The session was not made by WebRequestPoco::createSession");
    if (given->isSecure() == secure) {
        given->followSettings();
        return *given;
    }
    // The caller's session is never replaced. If an http one is redirected to https, the second
    // session made here serves that hop and later ones of the same scheme.
    if (!schemeSession || schemeSession->isSecure() != secure)
        schemeSession = std::make_unique<WebSessionPoco>(target, false);
    schemeSession->followSettings();
    return *schemeSession;
}

CookieJar& WebRequestPoco::cookieJar(WebSessionPoco& current) const
{
    if (!dataStore)
        return current.cookies;
    auto* store = dynamic_cast<WebDataStorePoco*>(dataStore);
    if (!store)
        throw Poco::InvalidArgumentException("The cookie store was not made by WebRequestPoco::createDataStore");
    return store->cookies;
}

void WebRequestPoco::followRedirect(Poco::Net::HTTPRequest& request, const std::string& location)
{
    // Works on a copy, so a relative location resolves against the current URL and a refused
    // redirect leaves uri unchanged.
    URI next(uri);
    next.resolve(location);
    if (uri.getScheme() == "https" && next.getScheme() == "http")
        throw Poco::Net::HTTPException("Redirect from https to http refused", next.toString(), 0);
    // Credentials meant for one origin must not reach another; the scheme counts too, so http to
    // https on the same host also drops them.
    if (originOf(next) != originOf(uri))
        request.erase(Poco::Net::HTTPRequest::AUTHORIZATION);
    uri = next;
    request.setURI(uri.getPathAndRawQuery());
}

std::istream& WebRequestPoco::receiveImpl(Poco::Net::HTTPResponse& response)
{
    using Poco::Net::HTTPRequest;
    using Poco::Net::HTTPResponse;

    decodedStream.reset();
    HTTPRequest request(body.empty() ? HTTPRequest::HTTP_GET : HTTPRequest::HTTP_POST, uri.getPathAndRawQuery(),
        HTTPRequest::HTTP_1_1);
    NetworkSettings::defaultSettings().prepareRequest(request, true);
    if (!body.empty()) {
        request.setContentType(contentType);
        request.setContentLength(static_cast<std::streamsize>(body.size()));
    }
    // Added rather than set, so a name the caller lists twice is sent twice.
    for (const auto& [name, value] : headers)
        request.add(name, value);

    for (int redirects = 0;; ++redirects) {
        if (redirects > maxRedirects)
            throw Poco::Net::HTTPException("Too many redirects", uri.toString(), 0);

        // The connection may be replaced or closed from here on.
        endPendingCall();
        WebSessionPoco& current = sessionFor(uri);
        activeSession = &current;
        Poco::Net::HTTPClientSession& client = *current.clientSession;
        CookieJar& jar = cookieJar(current);
        const bool secure = uri.getScheme() == "https";

        // One request object serves all hops, so the cookies chosen for the previous host must be
        // removed before the new host's are added.
        request.erase("Cookie");
        const Poco::Net::NameValueCollection cookies = jar.cookiesFor(uri.getHost(), secure);
        if (!cookies.empty())
            request.setCookies(cookies);

        // An open connection is reused only for the same host and port. Otherwise it is closed
        // first, since Poco refuses to change the host or port of a connected session.
        if (!(client.connected() && client.getHost() == uri.getHost() && client.getPort() == uri.getPort())) {
            client.reset();
            client.setHost(uri.getHost());
            client.setPort(uri.getPort());
        }
        request.setHost(uri.getHost(), uri.getPort());

        // A connection to a host that takes no calls would wait for the
        // time-out too.
        PendingCalls::refuseWhileAbandoning();
        std::ostream& out = client.sendRequest(request);
        // From here the connection is made and stays until the call ends,
        // so that the library's end may shut it down under a read.
        PendingCalls::enter(client);
        // Remembered so that the next hop, an error status or the destructor can sign the call
        // off.
        pendingSession = &client;
        // The header has gone out in a write of its own: without this the
        // body would wait for the server's delayed acknowledgement of it
        // (some 40 ms on every call with a body).
        client.socket().setNoDelay(true);
        if (!body.empty())
            out << body;
        CheckedHTTPResponse received;
        std::istream& in = client.receiveResponse(received);
        response = received;
        const int status = response.getStatus();

        if (isRedirect(status)) {
            // A redirect without a Location header throws here.
            const std::string location = response.get("Location");
            // The next request may reuse this connection: take the rest of
            // this reply off it first.
            Poco::NullOutputStream discard;
            Poco::StreamCopier::copyStream(in, discard);
            followRedirect(request, location);
            continue;
        }

        // 206 counts as success because a caller may ask for part of a resource through its own
        // headers.
        const bool success = status == HTTPResponse::HTTP_OK || status == HTTPResponse::HTTP_PARTIAL_CONTENT;
        if (!success && !acceptAnyStatus) {
            // The unread error body would be taken for the next reply on a
            // shared connection.
            endPendingCall();
            client.reset();
            throw Poco::Net::HTTPException(response.getReason(), status);
        }
        // Cookies are taken from 200 and 206 replies only, and filed under the host that gave the
        // final reply, not the one first asked.
        if (success) {
            std::vector<Poco::Net::HTTPCookie> received;
            response.getCookies(received);
            for (const auto& cookie : received)
                jar.store(uri.getHost(), cookie);
        }

        // The name must match exactly; a body in some other encoding is handed on as received.
        const std::string encoding = response.get(CONTENT_ENCODING, std::string());
        if (encoding == "gzip")
            decodedStream = std::make_unique<Poco::InflatingInputStream>(in, Poco::InflatingStreamBuf::STREAM_GZIP);
        else if (encoding == "deflate")
            decodedStream = std::make_unique<Poco::InflatingInputStream>(in, Poco::InflatingStreamBuf::STREAM_ZLIB);
        if (decodedStream) {
            // A corrupt compressed body must surface as an error, not read
            // as a short body.
            decodedStream->exceptions(std::ios::badbit);
            return *decodedStream;
        }
        // The call stays registered with PendingCalls while the caller reads, until this object is
        // destroyed or receives again.
        return in;
    }
}

} // namespace Zida
