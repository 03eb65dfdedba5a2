#pragma once

#include <string>

// Files and folders that hold the account's data (tokens, user data) and so
// must not be readable by other users of the machine.
namespace Platform {

// Creates the folder and any missing parent folders; every folder created
// here is accessible to its owner only (0700). Existing folders are left as
// they are. Throws Poco::FileException when a folder cannot be created or
// the path names something other than a folder.
void createPrivateFolder(const std::string& path);

// Creates a new folder with a unique name that begins with prefix inside
// parent, accessible to its owner only (0700) from the moment it exists, and
// returns its path. Throws Poco::FileException when it cannot be created.
std::string createPrivateTemporaryFolder(const std::string& parent, const std::string& prefix);

// Creates an empty file readable and writable by its owner only (0600) when
// none exists; true when it was created. Throws Poco::FileException when it
// can neither be found nor created.
bool createPrivateFile(const std::string& path);

// Writes the whole content to path through a temporary file beside it,
// readable and writable by its owner only and synced to the disk, then
// renamed over path in one step: whenever the program ends, path holds
// either its old content or the new one, whole. Throws
// Poco::FileException when the file cannot be written or replaced.
void writePrivateFile(const std::string& path, const std::string& content);

} // namespace Platform
