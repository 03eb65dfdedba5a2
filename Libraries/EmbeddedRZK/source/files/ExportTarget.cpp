/*
 * Turns an archive entry's name into a path below an export folder. entryParts checks the name as
 * text and splits it; the parts then go to prepare or prepareFolder, which share createFolders to
 * make each level on disk and compare its resolved path with the resolved root. prepare relies on
 * entryParts for the last part, which it adds as a file name after that comparison.
 */
#include "files/ExportTarget.h"

#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Path.h>

#include <climits>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>

namespace Zida {

namespace {

const std::string REFUSED = "Archive entry outside the export folder";

std::string canonical(const std::string& path)
{
    char resolved[PATH_MAX];
    if (!realpath(path.c_str(), resolved))
        throw Poco::FileNotFoundException(path);
    return resolved;
}

bool isInside(const std::string& path, const std::string& folder)
{
    if (path == folder)
        return true;
    // The added slash keeps /out2 from passing as inside /out; "/" already ends in one.
    const std::string prefix = folder == "/" ? folder : folder + "/";
    return path.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

std::vector<std::string> ExportTarget::entryParts(const std::string& name, bool backslashSeparates)
{
    const auto isSeparator = [backslashSeparates](char c) { return c == '/' || (backslashSeparates && c == '\\'); };
    if (name.empty() || isSeparator(name.front()) || name.find('\0') != std::string::npos)
        throw Poco::PathSyntaxException(REFUSED, name);
    std::vector<std::string> parts;
    std::string part;
    // Runs one step past the end so that the last part is closed like the others: "a//./b" gives a
    // and b.
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size() && !isSeparator(name[i])) {
            part += name[i];
            continue;
        }
        // Only a whole part counts, so a name such as "a..b" is kept.
        if (part == "..")
            throw Poco::PathSyntaxException(REFUSED, name);
        if (!part.empty() && part != ".")
            parts.push_back(part);
        part.clear();
    }
    if (parts.empty())
        throw Poco::PathSyntaxException(REFUSED, name);
    return parts;
}

std::string ExportTarget::prepare(const std::string& folder, const std::vector<std::string>& parts)
{
    if (parts.empty())
        throw Poco::PathSyntaxException(REFUSED);
    // The last part is the file's own name and must not become a folder.
    Poco::Path target = createFolders(folder, parts, parts.size() - 1);
    target.setFileName(parts.back());
    // A link in place of the file would be written through; it is replaced.
    const std::string path = target.toString();
    struct stat status;
    // lstat looks at the link itself, even a dangling one. A plain file already there is left for
    // the caller to overwrite.
    if (lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode) && unlink(path.c_str()) != 0)
        throw Poco::FileAccessDeniedException(path);
    return path;
}

std::string ExportTarget::prepareFolder(const std::string& folder, const std::vector<std::string>& parts)
{
    return createFolders(folder, parts, parts.size()).toString();
}

// One level at a time, so that a link already in the folder can never make
// a folder appear outside it.
Poco::Path ExportTarget::createFolders(const std::string& folder, const std::vector<std::string>& parts, std::size_t count)
{
    Poco::File(folder).createDirectories();
    // realpath needs an existing path, so this comes after the creation. Resolving the root as
    // well lets the export folder itself be reached through a link.
    const std::string root = canonical(folder);
    Poco::Path target(Poco::Path(folder).makeDirectory());
    for (std::size_t i = 0; i < count; ++i) {
        target.pushDirectory(parts[i]);
        Poco::File level(target.toString());
        if (!level.exists())
            level.createDirectory();
        if (!isInside(canonical(level.path()), root))
            throw Poco::PathSyntaxException(REFUSED, level.path());
    }
    return target;
}

} // namespace Zida
