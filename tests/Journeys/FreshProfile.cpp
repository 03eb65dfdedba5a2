/*
 * Makes a temporary home folder and searches the download folder below it for what the program
 * stored. The environment and the lookups both build their paths on home(), so they agree on one
 * place.
 */
#include "FreshProfile.h"

#include <Poco/DirectoryIterator.h>
#include <Poco/File.h>
#include <Poco/Glob.h>

#include <set>

namespace VornJourney {

FreshProfile::FreshProfile()
{
    Poco::File(home()).createDirectory();
}

std::map<std::string, std::string> FreshProfile::environment() const
{
    return {{"HOME", home()},
            {"XDG_CONFIG_HOME", home() + "/.config"},
            {"XDG_DATA_HOME", home() + "/.local/share"},
            {"XDG_CACHE_HOME", home() + "/.cache"}};
}

void FreshProfile::handTo(const OrdinaryUser& user)
{
    user.takeOver(m_dir.path());
    m_owner = user;
}

bool FreshProfile::holdsDownload(const std::string& bytes) const
{
    for (Poco::DirectoryIterator file(defaultContentFolder()), end; file != end; ++file) {
        // The size is checked first so that only likely files are read whole: for 1000 bytes
        // sought, those of 1000 to 5096 bytes, which leaves up to 4096 for the header.
        if (!file->isFile() || file->getSize() < bytes.size() || file->getSize() > bytes.size() + 4096)
            continue;
        if (VornTest::readFile(file->path()).find(bytes) != std::string::npos)
            return true;
    }
    return false;
}

std::string FreshProfile::downloadDataFile() const
{
    std::set<std::string> files;
    Poco::Glob::glob(defaultContentFolder() + "/*.dlcache", files);
    // The set is sorted, so this is the first path by name, not the oldest file.
    return files.empty() ? std::string() : *files.begin();
}

std::string FreshProfile::contentListing() const
{
    std::string names;
    for (Poco::DirectoryIterator file(defaultContentFolder()), end; file != end; ++file)
        names += file.name() + " (" + std::to_string(file->getSize()) + ")\n";
    return names;
}

} // namespace VornJourney
