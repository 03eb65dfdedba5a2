/*
 * Sorts what a path leads to into a few findings and puts the unusable ones into translated words.
 * One stat call supplies both the kind and the size.
 */
#include "files/PathCheck.h"

#include "manager/Translations.h"

#include <sys/stat.h>

namespace Zida {

PathCheck::Finding PathCheck::at(const std::string& path)
{
    struct stat status {};
    // Any failure of stat ends here, a dangling link or a parent folder that may not be searched
    // included.
    if (::stat(path.c_str(), &status) != 0)
        return Missing;
    if (S_ISDIR(status.st_mode))
        return Folder;
    if (!S_ISREG(status.st_mode))
        return NotPlainFile;
    if (status.st_size == 0)
        return Empty;
    return UsableFile;
}

std::string PathCheck::whyNotUsable(Finding finding)
{
    switch (finding) {
    case UsableFile:
        break;
    case Missing:
        return Translations::get("the file does not exist");
    case Folder:
        return Translations::get("it is a folder, not a file");
    case NotPlainFile:
        return Translations::get("it is not a plain file");
    case Empty:
        return Translations::get("the file is empty");
    }
    return std::string();
}

} // namespace Zida
