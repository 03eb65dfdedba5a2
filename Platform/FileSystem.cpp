/*
 * Answers questions about volumes: the free space, the largest file they can store and where
 * removable media are mounted. The first two come from the kernel through statvfs and statfs,
 * unless an installed probe answers for the file size. Mount points come from the mount table,
 * whose lines are split, unescaped and kept when they name a folder below a configured root. One
 * mutex guards both the probe and the media settings.
 */
#include "Platform/FileSystem.h"

#include <Poco/Exception.h>
#include <Poco/File.h>

#include <sys/statfs.h>
#include <sys/statvfs.h>

#include <fstream>
#include <mutex>
#include <sstream>

namespace Platform {

namespace {

constexpr long msdosSuperMagic = 0x4d44;  // vfat and msdos

std::mutex settingsMutex;
std::function<std::uint64_t(const std::string&)> maxFileSizeProbe;
RemovableMediaSettings mediaSettings;

// Mount tables write blanks, tabs, newlines and backslashes as "\ooo".
std::string unescapeMountField(const std::string& field)
{
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // Three octal digits must follow the backslash: \040 gives 32, a blank. find_first_not_of
        // returns npos when digits run to the end, which passes as well. Anything shorter is
        // copied as it stands.
        const bool octalEscape = field[i] == '\\' && i + 3 < field.size()
            && field.find_first_not_of("01234567", i + 1) >= i + 4;
        if (octalEscape) {
            out += static_cast<char>(std::stoi(field.substr(i + 1, 3), nullptr, 8));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

bool liesBelow(const std::string& path, const std::string& root)
{
    if (root.empty())
        return false;
    // The closing slash keeps /mediafoo from counting as below /media; the root does not lie below
    // itself either.
    const std::string prefix = root.back() == '/' ? root : root + "/";
    return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0;
}

bool isFolder(const std::string& path)
{
    try {
        Poco::File file(path);
        return file.exists() && file.isDirectory();
    } catch (const Poco::Exception&) {
        return false;
    }
}

} // namespace

std::uint64_t availableBytes(const std::string& path)
{
    struct statvfs stats {};
    if (::statvfs(path.c_str(), &stats) != 0)
        return 0;
    // f_bavail counts blocks of f_frsize bytes, not of f_bsize.
    return static_cast<std::uint64_t>(stats.f_bavail) * stats.f_frsize;
}

std::uint64_t maxFileSizeOfFileSystemType(long type)
{
    return type == msdosSuperMagic ? (std::uint64_t(1) << 32) : 0;
}

std::uint64_t maxFileSize(const std::string& path)
{
    {
        std::lock_guard<std::mutex> lock(settingsMutex);
        // The probe runs with the mutex held, so it must not call the setters or
        // removableMediaSettings().
        if (maxFileSizeProbe)
            return maxFileSizeProbe(path);
    }
    struct statfs stats {};
    if (::statfs(path.c_str(), &stats) != 0)
        return 0;
    return maxFileSizeOfFileSystemType(static_cast<long>(stats.f_type));
}

void setMaxFileSizeProbe(std::function<std::uint64_t(const std::string&)> probe)
{
    std::lock_guard<std::mutex> lock(settingsMutex);
    maxFileSizeProbe = std::move(probe);
}

void setRemovableMediaSettings(const RemovableMediaSettings& settings)
{
    std::lock_guard<std::mutex> lock(settingsMutex);
    mediaSettings = settings;
}

RemovableMediaSettings removableMediaSettings()
{
    std::lock_guard<std::mutex> lock(settingsMutex);
    return mediaSettings;
}

std::vector<std::string> removableVolumeMountPoints()
{
    // Works on a copy, so the mutex is free while the table is read.
    const RemovableMediaSettings settings = removableMediaSettings();
    std::ifstream table(settings.mountTable);
    if (!table)
        throw Poco::FileNotFoundException(settings.mountTable);

    std::vector<std::string> mountPoints;
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string device, mountPoint;
        if (!(fields >> device >> mountPoint))
            continue;
        // Unescaping waits until the line is split, or a blank in a folder name would end the
        // field early.
        mountPoint = unescapeMountField(mountPoint);
        for (const std::string& root : settings.roots) {
            if (liesBelow(mountPoint, root) && isFolder(mountPoint)) {
                mountPoints.push_back(mountPoint);
                // A mount point below two overlapping roots is added once.
                break;
            }
        }
    }
    return mountPoints;
}

void excludeFromBackup(const std::string&, bool)
{
}

} // namespace Platform
