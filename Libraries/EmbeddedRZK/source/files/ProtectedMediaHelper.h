#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Zida {

class ContentManager;
class VornMetaFile;

// The meta files ("*.vrxi") in the root of a disc, volume or folder, handed
// out one by one with the content file each names. A medium can hold
// anything, so a named content file is accepted only when it lies below the
// medium's root (or the base path) once "." and ".." are resolved, and, when
// it is looked up on disk, also once symbolic links are followed.
class ProtectedMediaHelper {
public:
    // Tells the catalogue that a disc with meta files was found (the path
    // of its category); without one, the content manager's disc category is
    // switched to it.
    using DiscActivation = std::function<void(const std::string& path)>;

    ProtectedMediaHelper(ContentManager* contentManager, const std::string& contentPath,
        const std::string& basePath, DiscActivation activateDisc = DiscActivation());

    // Lists the meta files of the content path; a missing or unreadable
    // folder simply has none.
    void scanContentPath();
    void reset() { nextMetaFile = 0; }
    // The full path of the next usable content file with its meta file
    // loaded into metaFile; empty when none is left. Meta files naming a
    // missing file (without base path) or a place outside the root are
    // skipped. Errors of loading, and a meta file without "VornUrl", reach
    // the caller.
    std::string getNextMetaFile(VornMetaFile& metaFile);

    // The place a "VornUrl" names below root, normalised; empty when it
    // leaves the root or names the root itself.
    static std::string resolveBelow(const std::string& root, const std::string& location);

    static const std::string META_FILE_EXTENSION;
    static const std::string DIGITAL_COPY_CODE;

    ContentManager* contentManager;
    std::string contentPath;
    std::vector<std::string> metaFiles;
    std::size_t nextMetaFile = 0;
    std::string digitalCopyCode;
    std::string basePath;

private:
    // True when the path exists and, with every symbolic link followed,
    // still lies below the root.
    bool existsBelowRootOnDisk(const std::string& root, const std::string& path) const;

    DiscActivation activateDisc;
};

} // namespace Zida
