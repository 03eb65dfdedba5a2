#include "net/URI.h"

#include <cstdio>

namespace Zida {

namespace {

bool mustEscapeInRequestTarget(unsigned char c)
{
    if (c <= 0x20 || c >= 0x7F)
        return true;
    switch (c) {
    case '"': case '<': case '>': case '\\': case '^': case '`': case '{': case '|': case '}':
        return true;
    default:
        return false;
    }
}

void appendForRequestTarget(const std::string& text, std::string& target)
{
    for (unsigned char c : text) {
        if (mustEscapeInRequestTarget(c)) {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            target += escaped;
        } else {
            target += static_cast<char>(c);
        }
    }
}

} // namespace

URI::URI(const std::string& uri) : Poco::URI(uri) {}

URI::URI(const char* uri) : Poco::URI(uri) {}

URI::URI(const std::string& scheme, const std::string& pathEtc) : Poco::URI(scheme, pathEtc) {}

URI::URI(const std::string& scheme, const std::string& authority, const std::string& pathEtc)
    : Poco::URI(scheme, authority, pathEtc)
{
}

URI& URI::operator=(const std::string& uri)
{
    Poco::URI::operator=(uri);
    return *this;
}

URI& URI::operator=(const char* uri)
{
    Poco::URI::operator=(uri);
    return *this;
}

std::string URI::getPathAndRawQuery() const
{
    std::string target;
    appendForRequestTarget(getPath(), target);
    const std::string& query = getRawQuery();
    if (!query.empty()) {
        // An address from outside can carry a blank or a line break in its
        // query; sent as it stands it would end the request line early and
        // could add a header of its own.
        target += '?';
        appendForRequestTarget(query, target);
    }
    return target;
}

URI URI::forFile(const std::string& path)
{
    URI uri;
    uri.setScheme("file");
    uri.setRawPath(path);
    return uri;
}

void URI::setRawPath(const std::string& path)
{
    std::string encoded;
    encode(path, RESERVED_PATH, encoded);
    setPath(encoded);
}

} // namespace Zida
