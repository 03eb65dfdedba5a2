#pragma once

#include "net/WebRequestBase.h"

#include <memory>

namespace Poco::Net {
class HTTPClientSession;
class HTTPRequest;
}

namespace Zida {

class CookieJar;
class WebDataStore;
class WebSession;
class WebSessionPoco;

// The request of the library: sends, follows up to 29 redirects, keeps
// cookies and hands back the body, inflated when the reply is compressed.
//
// Redirects never weaken the exchange: one from https to http is refused,
// Authorization is not sent on once a redirect leaves the first origin, and
// cookies go only to the host that set them.
class WebRequestPoco : public WebRequestBase {
public:
    // params is reserved and must be null. With a null session the request
    // opens a fresh connection for its first try and every redirect.
    WebRequestPoco(const URI& uri, void* params, WebSession* session);
    ~WebRequestPoco() override;

    // "address:port" of the connection used; empty before the request is sent.
    std::string getPeerAddressString() const override;

    // The connection the last answer arrived on when its body is handed
    // back as sent (not inflated); null before an answer and for inflated ones.
    Poco::Net::HTTPClientSession* undecodedBodySession() const;

    static WebSession* createSession(const URI& uri, bool keepAlive);
    static WebDataStore* createDataStore();

    WebSession* session;
    bool ownSession;
    std::unique_ptr<std::istream> decodedStream;

protected:
    std::istream& receiveImpl(Poco::Net::HTTPResponse& response) override;

private:
    WebSessionPoco& sessionFor(const URI& target);
    CookieJar& cookieJar(WebSessionPoco& current) const;
    void followRedirect(Poco::Net::HTTPRequest& request, const std::string& location);
    // The call no longer counts as in flight; before its connection may be
    // closed or replaced.
    void endPendingCall();

    // Used for the part of a redirect chain whose scheme does not fit the
    // given session, so that TLS is never spoken to a plain port or back.
    std::unique_ptr<WebSessionPoco> schemeSession;
    WebSessionPoco* activeSession = nullptr;
    // The connection of the call in flight, from its request's sending to
    // the call's end: its answer's head and body may be read meanwhile,
    // and the library's end abandons both.
    Poco::Net::HTTPClientSession* pendingSession = nullptr;
};

extern const std::string CONTENT_ENCODING;

} // namespace Zida
