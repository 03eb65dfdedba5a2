// libFuzzer target: the small text formats the library reads from outside:
// ISO 8601 dates of the service, addresses, the Set-Cookie headers of a
// reply kept in the cookie jar and sent back, and version strings. The
// first input byte picks the format. Besides sanitizer reports, a request
// target holding bytes that cannot stand in a request line, or two readings
// of one date that disagree, are findings.
#include "manager/LicenseVersion.h"
#include "net/CookieJar.h"
#include "net/ISO8601.h"
#include "net/URI.h"

#include <Poco/Exception.h>
#include <Poco/Net/HTTPCookie.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

enum Format { Date, Address, RawPath, Cookies, Version, FormatCount };

void date(const std::string& text)
{
    Poco::Timestamp time;
    const bool taken = Zida::ISO8601::tryParse(text, time);
    try {
        if (Zida::ISO8601::parse(text) != time || !taken)
            std::abort();
    } catch (const Poco::SyntaxException&) {
        if (taken)
            std::abort();
    }
}

// Blanks, controls, non-ASCII and "\"<>\\^`{|}" never stand in a request
// line unencoded.
void checkRequestTarget(const std::string& target)
{
    for (const char c : target) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F || std::strchr("\"<>\\^`{|}", c))
            std::abort();
    }
}

void address(const std::string& text)
{
    try {
        Zida::URI uri(text);
        checkRequestTarget(uri.getPathAndRawQuery());
        Zida::URI again(uri.toString());
        again.getPathAndRawQuery();
        Zida::URI base("http://127.0.0.1:5359/a/b/c?q=1");
        base.resolve(text);
        checkRequestTarget(base.getPathAndRawQuery());
    } catch (const Poco::Exception&) {
    }
}

void rawPath(const std::string& text)
{
    Zida::URI uri;
    uri.setScheme("file");
    uri.setRawPath(text);
    if (uri.getPath() != text)
        std::abort();
    checkRequestTarget(uri.getPathAndRawQuery());
}

void cookies(const std::string& headers)
{
    std::istringstream in("HTTP/1.1 200 OK\r\n" + headers + "\r\n\r\n");
    Poco::Net::HTTPResponse response;
    std::vector<Poco::Net::HTTPCookie> received;
    try {
        response.read(in);
        response.getCookies(received);
    } catch (const Poco::Exception&) {
        return;
    }
    Zida::CookieJar jar;
    for (const auto& cookie : received)
        jar.store("127.0.0.1", cookie);
    for (const bool secure : {false, true}) {
        const Poco::Net::NameValueCollection sent = jar.cookiesFor("127.0.0.1", secure);
        if (!jar.cookiesFor("127.0.0.2", secure).empty())
            std::abort();
        Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, "/");
        if (!sent.empty())
            request.setCookies(sent);
        std::ostringstream out;
        request.write(out);
    }
}

void version(const std::string& text)
{
    Zida::LicenseVersion::Parts parts;
    const bool valid = Zida::LicenseVersion::tryParse(text, parts);
    if (valid != Zida::LicenseVersion::isVersion(text))
        std::abort();
    if (!valid)
        return;
    const Zida::LicenseVersion read(text);
    Zida::LicenseVersion::Parts again;
    Zida::LicenseVersion(read.toString()).toBinary(again);
    read.toBinary(parts);
    if (Zida::LicenseVersion::compareVersions(parts, again) != 0)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (static_cast<Format>(data[0] % FormatCount)) {
    case Date: date(text); break;
    case Address: address(text); break;
    case RawPath: rawPath(text); break;
    case Cookies: cookies(text); break;
    default: version(text); break;
    }
    return 0;
}
