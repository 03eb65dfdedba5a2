#pragma once

#include "files/ExportMadePaths.h"
#include "files/StatusSource.h"

#include <Poco/ActiveMethod.h>

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace Zida {

class ContentExportHelperDelegate;
class ContentItem;

// Copies an item's content out of the library into a folder on a thread of
// the framework's default pool, with progress in percent over the whole
// export and a cancel that takes effect before the next block; a cancelled
// export removes the files and folders it had made. A helper serves one
// export; the caller deletes it only after the export has ended.
class ContentExportHelper : public StatusSource {
public:
    explicit ContentExportHelper(ContentItem& item);
    virtual ~ContentExportHelper();

    ContentExportHelper(const ContentExportHelper&) = delete;
    ContentExportHelper& operator=(const ContentExportHelper&) = delete;

    // Starts the export into the folder (created when missing) and returns
    // the result to wait on; an exception of the export travels in it.
    Poco::ActiveMethod<void, std::string, ContentExportHelper> exportContent;

    // Fire and forget: progress and end go to the delegate.
    void exportContentAsync(const std::string& folder);
    void setDelegate(ContentExportHelperDelegate* delegate) { this->delegate = delegate; }

    // Creates the folder and its parents; with a byte count, fails with "Not
    // enough available storage space" when the volume has fewer free bytes.
    void createTargetFolder(const std::string& folder, std::uint64_t bytesToWrite);

    // The exported file or folder to show when the export has ended.
    const std::string& resultPath() const { return result; }

    // A new helper for the item's type (the caller owns it), or null for a
    // type that is not exported.
    static ContentExportHelper* createFor(ContentItem& item);

    // Used when a name built from a title is empty.
    static const std::string FALLBACK_FILE_NAME;

protected:
    virtual void exportContentImpl(const std::string& folder) = 0;

    // Starts a new total for the progress.
    void beginProgress(std::uint64_t totalBytes);
    // Copies length bytes in blocks, testing the cancel flag before each;
    // false when cancelled. Data that ends early is an error.
    bool copyBlocks(std::istream& in, std::ostream& out, std::uint64_t length, std::size_t blockSize);
    // A file name made from a text (no leading dot), or the fallback name
    // when nothing is left.
    static std::string fileNameFromText(const std::string& text);
    // A new stream over the item's raw data; throws when there is none.
    std::unique_ptr<std::istream> openItemData() const;
    // The size of a seekable stream of item data, which is left at its
    // start; throws when it has none.
    std::uint64_t sizeOfItemData(std::istream& data) const;
    // Copies length bytes from the stream into a temporary file in the
    // folder and renames it to the target; on cancel or failure the
    // temporary file is removed. False when cancelled.
    bool copyToFile(std::istream& in, std::uint64_t length, std::size_t blockSize, const std::string& folder,
        const std::string& target);
    // ExportTarget's preparation of an archive entry's file or folder, with
    // what it creates noted as made by this export.
    std::string prepareEntry(const std::string& folder, const std::vector<std::string>& parts);
    std::string prepareEntryFolder(const std::string& folder, const std::vector<std::string>& parts);

    ContentItem& item;
    std::string result;
    ExportMadePaths made;

private:
    void runExport(const std::string& folder);
    void internalExportContentImpl(const std::string& folder);

    ContentExportHelperDelegate* delegate = nullptr;
    Poco::ActiveMethod<void, std::string, ContentExportHelper> internalExportContent;
    std::uint64_t total = 0;
    std::uint64_t written = 0;
};

} // namespace Zida
