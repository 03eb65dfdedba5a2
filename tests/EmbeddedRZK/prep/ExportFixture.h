#pragma once

#include "PrepFixture.h"

#include "files/ContentExportHelper.h"
#include "files/ZipArchiveFile.h"

#include <string>
#include <utility>
#include <vector>

namespace PrepTest {

using ZipEntries = std::vector<std::pair<std::string, std::string>>;

// A zip archive of the entries, names stored exactly as given.
std::string zipOf(const ZipEntries& entries,
    Zida::ZipArchiveFile::CompressionMethod method = Zida::ZipArchiveFile::COMPRESSION_STORED);

// The archive with its central-directory entries, in order, marked as made
// on Unix with the given modes (type and permission bits).
std::string withUnixModes(std::string archive, const std::vector<Poco::UInt32>& modes);

// The permission bits (with setuid, setgid and sticky) of the file.
Poco::UInt32 permissionsOf(const std::string& path);

// Items whose content is exported into a fresh folder.
class Export : public Library {
protected:
    std::string exportFolder() const { return dir.file("export"); }
    // Runs the export to its end; its exception, if any, is rethrown.
    void run(Zida::ContentExportHelper& helper);
    // The message of the export's exception, or "" when it succeeded.
    std::string exportError(Zida::ContentExportHelper& helper);
    // Every file below the folder as "relative/path=content", sorted.
    std::vector<std::string> filesIn(const std::string& folder) const;
};

} // namespace PrepTest
