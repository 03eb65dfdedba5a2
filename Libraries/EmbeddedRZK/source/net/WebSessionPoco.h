#pragma once

#include "net/CookieJar.h"
#include "net/WebSession.h"

#include <memory>

namespace Poco::Net {
class HTTPClientSession;
}

namespace Zida {

class URI;

// A keep-alive capable connection to one host: TLS for "https", plain
// otherwise, through the configured proxy.
class WebSessionPoco : public WebSession {
public:
    WebSessionPoco(const URI& uri, bool keepAlive);
    ~WebSessionPoco() override;

    bool isSecure() const { return secure; }

    std::unique_ptr<Poco::Net::HTTPClientSession> clientSession;
    // Cookies of requests that have no shared store.
    CookieJar cookies;

private:
    bool secure;
};

} // namespace Zida
