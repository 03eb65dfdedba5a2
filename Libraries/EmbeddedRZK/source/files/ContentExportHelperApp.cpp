/*
 * Exports an item's data either unpacked from a zip archive or as a plain copy, depending on the
 * item's type. Unpacking goes over the entries twice: first to work out the target path of each
 * and the total size, then to write them. Both ways take progress, cancel and the record of made
 * paths from ContentExportHelper.
 */
#include "files/ContentExportHelperApp.h"

#include "files/ExportTarget.h"
#include "files/UnpackedFileMode.h"
#include "files/ZipArchive.h"
#include "files/ZipArchiveFileInputStream.h"
#include "item/ContentItem.h"

#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/FileStream.h>
#include <Poco/Path.h>

#include <memory>

namespace Zida {

namespace {

constexpr std::size_t BLOCK_SIZE = 65536;

bool isFolderEntry(const ZipArchiveFile& file)
{
    return file.directory || file.name.back() == '/' || file.name.back() == '\\';
}

} // namespace

ContentExportHelperApp::ContentExportHelperApp(ContentItem& item)
    : ContentExportHelper(item)
{
}

void ContentExportHelperApp::exportContentImpl(const std::string& folder)
{
    if (item.Type == ContentItem::SoftwareArchive)
        extractArchive(folder, std::string());
    else
        copySingleFile(folder);
}

std::string ContentExportHelperApp::findApplicationFileName(const ZipArchive& archive)
{
    // The order is the preference: with both install.pkg and setup.pkg found, the stored name of
    // setup.pkg is returned.
    for (const char* name : {"setup", "install", "autorun", "start", "update"}) {
        if (const ZipArchiveFile* file = archive.findFile(std::string(name) + ".pkg"))
            return file->name;
    }
    return std::string();
}

void ContentExportHelperApp::extractArchive(const std::string& folder, const std::string& prefix)
{
    std::unique_ptr<std::istream> data = openItemData();
    const ZipArchive archive(*data);

    // Every name is checked before anything is written.
    std::uint64_t totalBytes = 0;
    // Runs parallel to archive.files: an entry to be left out gets an empty list instead of being
    // dropped, so index i means the same entry in both.
    std::vector<std::vector<std::string>> targets;
    for (const auto& file : archive.files) {
        totalBytes += file.uncompressedSize;
        std::vector<std::string> parts = ExportTarget::entryParts(file.name, true);
        if (!prefix.empty()) {
            // With the prefix disc, the parts disc, bin, a.dat become bin, a.dat, while disc alone
            // or other, a.dat are left out.
            if (parts.size() < 2 || parts.front() != prefix)
                parts.clear();
            else
                parts.erase(parts.begin());
        }
        targets.push_back(parts);
    }
    createTargetFolder(folder, totalBytes);
    beginProgress(totalBytes);

    for (std::size_t i = 0; i < archive.files.size() && !isCancelled(); ++i) {
        const ZipArchiveFile& file = archive.files[i];
        if (targets[i].empty())
            continue;
        if (isFolderEntry(file)) {
            prepareEntryFolder(folder, targets[i]);
            continue;
        }
        // Only stored entries are unpacked; a compressed one fails before
        // its file is created.
        file.prepareStream(*data, false);
        // The entries read from the one stream data, so they have to be unpacked one after
        // another.
        ZipArchiveFileInputStream entry(*data, file);
        const std::string target = prepareEntry(folder, targets[i]);
        Poco::FileOutputStream out(target, std::ios::out | std::ios::trunc | std::ios::binary);
        // The part-written file stays for now; runExport removes it with the rest after a cancel.
        if (!copyBlocks(entry, out, file.uncompressedSize, BLOCK_SIZE))
            break;
        out.close();
        UnpackedFileMode::apply(target, file.unixMode);
    }

    const std::string installer = findApplicationFileName(archive);
    if (!installer.empty())
        result = Poco::Path(Poco::Path(folder).makeDirectory(), installer).toString();
}

void ContentExportHelperApp::copySingleFile(const std::string& folder)
{
    std::unique_ptr<std::istream> data = openItemData();
    const std::uint64_t size = sizeOfItemData(*data);

    const std::string name = Poco::Path(item.localFileName()).getFileName();
    // Checked before the folder is created, so an item without a file name leaves nothing behind.
    if (name.empty())
        throw Poco::FileNotFoundException("Item has no file", item.ContentId);
    const std::string target = Poco::Path(Poco::Path(folder).makeDirectory(), name).toString();
    createTargetFolder(folder, size);
    beginProgress(size);

    if (copyToFile(*data, size, BLOCK_SIZE, folder, target))
        result = target;
}

} // namespace Zida
