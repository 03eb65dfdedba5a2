/*
 * Tries a fixed list of names in turn; the list's order decides, not the archive's, so setup.pkg
 * wins over install.pkg.
 */
#include "files/InstallerSearch.h"

#include "files/ZipArchive.h"

namespace Zida {

std::string findInstallerEntryName(const ZipArchive& archive)
{
    static const char* const names[] = {"setup.pkg", "install.pkg", "autorun.pkg", "start.pkg", "update.pkg"};
    for (const char* name : names) {
        if (const ZipArchiveFile* file = archive.findFile(name))
            return file->name;
    }
    return std::string();
}

} // namespace Zida
