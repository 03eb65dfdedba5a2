/*
 * Keeps cookies in a map by host and then by name, with one mutex held around each access to it.
 */
#include "net/CookieJar.h"

#include <Poco/Net/HTTPCookie.h>
#include <Poco/String.h>

namespace Zida {

void CookieJar::store(const std::string& host, const Poco::Net::HTTPCookie& cookie)
{
    Poco::FastMutex::ScopedLock lock(mutex);
    // Lower-casing here and in cookiesFor() makes host names match in any case.
    auto& cookies = hosts[Poco::toLower(host)];
    // Poco reports -1 when no Max-Age was given, so such a cookie is stored.
    if (cookie.getMaxAge() == 0)
        cookies.erase(cookie.getName());
    else
        cookies[cookie.getName()] = Entry{cookie.getValue(), cookie.getSecure()};
}

Poco::Net::NameValueCollection CookieJar::cookiesFor(const std::string& host, bool secureChannel) const
{
    Poco::Net::NameValueCollection result;
    Poco::FastMutex::ScopedLock lock(mutex);
    const auto found = hosts.find(Poco::toLower(host));
    if (found == hosts.end())
        return result;
    for (const auto& [name, entry] : found->second) {
        if (!entry.secure || secureChannel)
            result.add(name, entry.value);
    }
    return result;
}

void CookieJar::clear()
{
    Poco::FastMutex::ScopedLock lock(mutex);
    hosts.clear();
}

} // namespace Zida
