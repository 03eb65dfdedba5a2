#pragma once

#include <Poco/Mutex.h>
#include <Poco/Net/NameValueCollection.h>

#include <map>
#include <string>

namespace Poco::Net {
class HTTPCookie;
}

namespace Zida {

// Cookies kept per host: a reply's cookies go back only to the host that set
// them, and those marked Secure only over TLS. Safe to share between threads.
class CookieJar {
public:
    // Stores the cookie for the host, replacing an earlier one of that name;
    // a cookie with Max-Age 0 removes it.
    void store(const std::string& host, const Poco::Net::HTTPCookie& cookie);
    // The name/value pairs to send to the host.
    Poco::Net::NameValueCollection cookiesFor(const std::string& host, bool secureChannel) const;
    void clear();

private:
    struct Entry {
        std::string value;
        bool secure = false;
    };

    mutable Poco::FastMutex mutex;
    std::map<std::string, std::map<std::string, Entry>> hosts;
};

} // namespace Zida
