#pragma once

#include <Poco/Path.h>

#include <string>
#include <vector>

namespace Zida {

// Where an archive entry lands when it is unpacked into a folder. Entry names
// are outside input: a name that is absolute, holds a ".." part or a NUL, or
// would land outside the folder, is refused with Poco::PathSyntaxException
// ("Archive entry outside the export folder") and nothing is written.
class ExportTarget {
public:
    // The parts of an entry name: split at "/" (and at "\" when
    // backslashSeparates), empty and "." parts dropped.
    static std::vector<std::string> entryParts(const std::string& name, bool backslashSeparates);
    // folder joined with the parts; creates the folders between them and
    // checks (links resolved) that the result lies inside the folder.
    static std::string prepare(const std::string& folder, const std::vector<std::string>& parts);
    // The same for an entry that is a folder: every part becomes a folder.
    static std::string prepareFolder(const std::string& folder, const std::vector<std::string>& parts);

private:
    static Poco::Path createFolders(const std::string& folder, const std::vector<std::string>& parts, std::size_t count);
};

} // namespace Zida
