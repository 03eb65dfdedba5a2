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

    // Makes the connection anew when the network settings changed since it
    // was made: a kept connection must not go on through a proxy that was
    // switched off, or past one that was switched on.
    void followSettings();

    std::unique_ptr<Poco::Net::HTTPClientSession> clientSession;
    // Cookies of requests that have no shared store.
    CookieJar cookies;

private:
    void connectTo(const std::string& host, unsigned short port);

    bool secure;
    bool keepAlive;
    unsigned settingsChanges = 0;
};

} // namespace Zida
