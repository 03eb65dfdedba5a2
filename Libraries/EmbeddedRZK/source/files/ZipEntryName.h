#pragma once

#include <string>

namespace Zida {

// The canonical form of an entry name inside a zip archive: '/'-separated,
// without empty or "." segments, ".." folded into the segment before it,
// a folder keeping its trailing '/'. Names are data, never file-system
// paths, so no platform path rules (drive letters, VMS versions) apply:
// "Cover [front].jpg" or "notes;1" stay what they are.
class ZipEntryName {
public:
    // As stored in an archive: archivers on Windows write '\' separators,
    // so a backslash counts as '/'.
    static std::string fromArchive(const std::string& name);
    // As asked for by a caller: only '/' separates.
    static std::string fromRequest(const std::string& name);

private:
    static std::string normalise(const std::string& name, bool backslashSeparates);
};

} // namespace Zida
