#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What the library needs to know about the file systems it stores content on.
namespace Platform {

// Bytes an unprivileged user may still write on the volume holding the path;
// 0 when the system cannot tell (for example the path does not exist).
std::uint64_t availableBytes(const std::string& path);

// The largest file the volume holding the path can store, or 0 when its
// limit is too large to matter. Decided by file-system type: FAT volumes
// stop at 4 GiB; every other file system Linux mounts (exFAT, NTFS, ext4,
// tmpfs, ...) holds files far larger than any content item.
std::uint64_t maxFileSize(const std::string& path);

// The rule maxFileSize applies to a statfs() file-system magic number.
std::uint64_t maxFileSizeOfFileSystemType(long type);

// Replaces the answer of maxFileSize for every path (tests use it to make a
// volume look size-limited); an empty function restores the real answer.
void setMaxFileSizeProbe(std::function<std::uint64_t(const std::string&)> probe);

// Where removable media are mounted and where the mount table is read from.
struct RemovableMediaSettings {
    std::vector<std::string> roots{"/media", "/run/media", "/mnt"};
    std::string mountTable{"/proc/self/mounts"};
};

void setRemovableMediaSettings(const RemovableMediaSettings& settings);
RemovableMediaSettings removableMediaSettings();

// Mount points listed in the mount table that lie below one of the roots and
// are folders, in the table's order. Throws Poco::FileException when the
// mount table cannot be read.
std::vector<std::string> removableVolumeMountPoints();

// Keeps a file out of system backups. Linux has no such per-file flag, so
// this does nothing; callers rely only on it returning.
void excludeFromBackup(const std::string& path, bool exclude);

} // namespace Platform
