/*
 * Unpacks the part of a zip archive below its CONTENT folder into a target folder, in two passes.
 * The first collects the wanted entries with their path parts and adds up their sizes; the second
 * creates the folders and copies the files one at a time. The archive's listing and the entries
 * come from the same data stream, which therefore stays open until the last copy.
 */
#include "files/ContentExportHelperPackage.h"

#include "files/ExportTarget.h"
#include "files/UnpackedFileMode.h"
#include "files/ZipArchive.h"
#include "files/ZipArchiveFileInputStream.h"
#include "item/ContentItem.h"

#include <Poco/Path.h>
#include <Poco/String.h>

#include <memory>

namespace Zida {

namespace {

constexpr std::size_t BLOCK_SIZE = 8192;
const std::string CONTENT_FOLDER = "CONTENT";

// The entry's name below "CONTENT/", or empty when it lies elsewhere.
std::string belowContent(const std::string& name)
{
    const std::string::size_type slash = name.find('/');
    // A name without a slash lies at the top level and gives an empty result. "content/a/b.txt"
    // gives "a/b.txt", while "CONTENT/" itself leaves nothing after the slash and is skipped by
    // the caller.
    if (slash == std::string::npos || Poco::icompare(name.substr(0, slash), CONTENT_FOLDER) != 0)
        return std::string();
    return name.substr(slash + 1);
}

bool isFolderEntry(const ZipArchiveFile& file)
{
    return file.directory || file.name.back() == '/';
}

struct Exported {
    // Points into the archive's file list, so the archive has to outlive the entries.
    const ZipArchiveFile* file;
    std::vector<std::string> parts;
};

} // namespace

ContentExportHelperPackage::ContentExportHelperPackage(ContentItem& item)
    : ContentExportHelper(item)
{
}

void ContentExportHelperPackage::exportContentImpl(const std::string& folder)
{
    extractContentToFolder(folder);
}

void ContentExportHelperPackage::extractContentToFolder(const std::string& folder)
{
    std::unique_ptr<std::istream> data = openItemData();
    const ZipArchive archive(*data);

    // Every name is checked before anything is written.
    std::vector<Exported> entries;
    std::uint64_t totalBytes = 0;
    std::size_t fileCount = 0;
    for (const auto& file : archive.files) {
        const std::string rest = belowContent(file.name);
        if (rest.empty())
            continue;
        entries.push_back({&file, ExportTarget::entryParts(rest, false)});
        totalBytes += file.uncompressedSize;
        // Folder entries are left out, so one file inside several folders still counts as a
        // single-file package.
        fileCount += isFolderEntry(file) ? 0 : 1;
    }
    createTargetFolder(folder, totalBytes);
    beginProgress(totalBytes);

    for (auto& entry : entries) {
        if (isCancelled())
            break;
        if (isFolderEntry(*entry.file)) {
            prepareEntryFolder(folder, entry.parts);
            continue;
        }
        if (fileCount == 1) {
            const std::string extension = Poco::Path(entry.parts.back()).getExtension();
            // Only the last part changes: "docs/a.pdf" stays in docs and takes the title's name
            // with ".pdf".
            entry.parts.back() = fileNameFromText(item.Title) + (extension.empty() ? "" : "." + extension);
        }
        const std::string target = prepareEntry(folder, entry.parts);
        ZipArchiveFileInputStream in(*data, *entry.file);
        if (!copyToFile(in, entry.file->uncompressedSize, BLOCK_SIZE, folder, target))
            break;
        UnpackedFileMode::apply(target, entry.file->unixMode);
    }
    result = folder;
}

} // namespace Zida
