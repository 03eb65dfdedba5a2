#pragma once

#include <string>

namespace Zida {

// How library files (catalogue, caches, download data) are treated by the
// system's backup.
class FileManager {
public:
    enum FileStorageType {
        IncludedInBackup = 0,
        ExcludedFromBackup = 1,
    };

    static void setFileStorageType(const std::string& path, FileStorageType type);

private:
    static void setFileStorageTypeImpl(const std::string& path, FileStorageType type);
};

} // namespace Zida
