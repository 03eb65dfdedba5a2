/*
 * Keeps a list of paths in the order they were noted, to be undone in reverse. A path gets in only
 * if nothing stands there at that moment, and a set beside the list keeps it from being listed
 * twice.
 */
#include "files/ExportMadePaths.h"

#include <Poco/Path.h>

#include <sys/stat.h>
#include <unistd.h>

namespace Zida {

namespace {

// Links count as there: a link is never followed, nor replaced by a folder.
bool exists(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

} // namespace

void ExportMadePaths::noteFolders(const std::string& folder)
{
    std::vector<std::string> missing;
    Poco::Path level(Poco::Path(folder).makeDirectory());
    // With only /a there, /a/b/c collects /a/b/c/ and then /a/b/; noting them in reverse puts
    // parents first, so removal meets children first.
    while (level.depth() > 0 && !exists(level.toString())) {
        missing.push_back(level.toString());
        level.popDirectory();
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
        note(*it, true);
}

void ExportMadePaths::noteFile(const std::string& path)
{
    if (!exists(path))
        note(path, false);
}

void ExportMadePaths::note(const std::string& path, bool folder)
{
    if (noted.insert(path).second)
        made.push_back({path, folder});
}

void ExportMadePaths::removeAll()
{
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
        if (it->folder)
            ::rmdir(it->path.c_str());
        else
            ::unlink(it->path.c_str());
    }
    made.clear();
    noted.clear();
}

} // namespace Zida
