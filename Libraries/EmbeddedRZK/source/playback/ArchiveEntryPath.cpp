/*
 * Turns a request path into an archive entry name in two passes: split at every slash, then check
 * and join the segments after the first. The name is written only once all of them have passed.
 */
#include "playback/ArchiveEntryPath.h"

#include <vector>

namespace Zida {

namespace {

const std::string contentFolder = "CONTENT/";

bool acceptable(const std::string& segment)
{
    return !segment.empty() && segment != "." && segment != ".." && segment.find('\\') == std::string::npos &&
           segment.find('\0') == std::string::npos;
}

} // namespace

bool ArchiveEntryPath::fromRequestPath(const std::string& decodedPath, bool belowContent, std::string& name)
{
    if (decodedPath.empty() || decodedPath.front() != '/')
        return false;
    std::vector<std::string> segments;
    std::string::size_type start = 1;
    // With belowContent, "/7/a/b" splits into 7, a and b and gives "CONTENT/a/b"; "/7/" leaves an
    // empty last segment, which is refused.
    while (true) {
        const std::string::size_type end = decodedPath.find('/', start);
        segments.push_back(decodedPath.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    // The first segment is the request id; at least a file name must follow.
    if (segments.size() < 2)
        return false;
    std::string result = belowContent ? contentFolder : std::string();
    for (std::size_t i = 1; i < segments.size(); ++i) {
        if (!acceptable(segments[i]))
            return false;
        if (i > 1)
            result += '/';
        result += segments[i];
    }
    name = result;
    return true;
}

} // namespace Zida
