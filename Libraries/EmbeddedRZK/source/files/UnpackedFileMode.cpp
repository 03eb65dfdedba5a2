/*
 * Limits an archive entry's mode to what the created file's own mode allows, then applies it with
 * chmod.
 */
#include "files/UnpackedFileMode.h"

#include <Poco/File.h>

#include <sys/stat.h>

namespace Zida {

namespace {

const Poco::UInt32 PERMISSION_BITS = 0777;
const Poco::UInt32 READ_BITS = 0444;
const Poco::UInt32 OWNER_READ = 0400;

} // namespace

Poco::UInt32 UnpackedFileMode::permitted(Poco::UInt32 entryMode, Poco::UInt32 createdMode)
{
    // Shifting the read bits right by 2 lands on the execute bits: created 0644 allows 0755,
    // created 0600 allows 0700. An entry of 04777 then ends as 0755 or 0700.
    const Poco::UInt32 allowed = (createdMode | ((createdMode & READ_BITS) >> 2)) & PERMISSION_BITS;
    return (entryMode & allowed) | OWNER_READ;
}

void UnpackedFileMode::apply(const std::string& path, Poco::UInt32 entryMode)
{
    if (entryMode == 0)
        return;
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || ::chmod(path.c_str(), permitted(entryMode, status.st_mode)) != 0)
        Poco::File::handleLastError(path);
}

} // namespace Zida
