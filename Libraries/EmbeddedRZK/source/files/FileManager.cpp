/*
 * Passes the storage type on as a yes or no: every type but IncludedInBackup excludes the path
 * from backup.
 */
#include "files/FileManager.h"

#include "Platform/FileSystem.h"

namespace Zida {

void FileManager::setFileStorageType(const std::string& path, FileStorageType type)
{
    setFileStorageTypeImpl(path, type);
}

void FileManager::setFileStorageTypeImpl(const std::string& path, FileStorageType type)
{
    Platform::excludeFromBackup(path, type != IncludedInBackup);
}

} // namespace Zida
