#pragma once

#include <string>

namespace Zida {

// The archive entry a request path names: the percent-decoded segments after
// the first one (the request id), joined with "/", below "CONTENT/" when
// asked. Any page on the machine can send requests here, so a path that
// could leave that folder or confuse the archive's name rules is refused:
// an empty, "." or ".." segment, a backslash or a NUL byte.
class ArchiveEntryPath {
public:
    // False (and name untouched) when the path is refused.
    static bool fromRequestPath(const std::string& decodedPath, bool belowContent, std::string& name);
};

} // namespace Zida
