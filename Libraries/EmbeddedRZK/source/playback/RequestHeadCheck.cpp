/*
 * Tests a request head in two steps: requestLineWellFormed works on the raw text, where surplus
 * spaces and words still show, and acceptable works on the parsed request. Both only answer yes or
 * no and keep no state.
 */
#include "playback/RequestHeadCheck.h"

#include "playback/HTTPVersionField.h"

#include <Poco/Exception.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/String.h>
#include <Poco/URI.h>

#include <algorithm>

namespace Zida {

namespace {

bool oneHostField(const Poco::Net::HTTPRequest& request)
{
    // Field names compare without case, so "Host" and "host" together count as two and fail, as
    // does having none.
    return std::count_if(request.begin(), request.end(), [](const auto& field) {
               return Poco::icompare(field.first, Poco::Net::HTTPRequest::HOST) == 0;
           }) == 1;
}

// The target's path, percent-decoded, holds no dot segment; false too when
// its escapes cannot be decoded.
bool withoutDotSegments(const std::string& target)
{
    std::string path;
    try {
        // The query is cut off before decoding, so an escaped "?" stays part of the path.
        // "/a/%2E%2E/b?x" becomes "/a/../b", whose third segment is refused.
        Poco::URI::decode(target.substr(0, target.find_first_of("?#")), path);
    } catch (const Poco::SyntaxException&) {
        return false;
    }
    std::string::size_type start = 0;
    // The start may equal the size, so that an empty last segment is still visited; the step past
    // the end then stops the loop.
    while (start <= path.size()) {
        const std::string::size_type end = std::min(path.find_first_of("/\\", start), path.size());
        const std::string segment = path.substr(start, end - start);
        if (segment == "." || segment == "..")
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

bool RequestHeadCheck::requestLineWellFormed(std::string_view head)
{
    const std::string_view::size_type end = head.find('\n');
    if (end == std::string_view::npos)
        return false;
    std::string_view line = head.substr(0, end);
    // Only one carriage return belongs to the line end; a second one is caught below as a
    // forbidden character.
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    int parts = 0;
    std::string_view::size_type start = 0;
    while (start <= line.size()) {
        const std::string_view::size_type space = std::min(line.find(' ', start), line.size());
        const std::string_view part = line.substr(start, space - start);
        // A doubled, leading or trailing space yields an empty part: "GET  / HTTP/1.1" fails at
        // its second part.
        if (part.empty() || part.find_first_of("\t\v\f\r\n") != std::string_view::npos)
            return false;
        ++parts;
        start = space + 1;
    }
    return parts == 3;
}

bool RequestHeadCheck::acceptable(const Poco::Net::HTTPRequest& request)
{
    const std::string& target = request.getURI();
    // The emptiness test must precede front(), which needs a character.
    return HTTPVersionField(request.getVersion()).wellFormed() && oneHostField(request) && !target.empty() && target.front() == '/' && withoutDotSegments(target);
}

} // namespace Zida
