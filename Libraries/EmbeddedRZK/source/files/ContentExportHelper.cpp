/*
 * Runs an export on a pool thread, keeps its progress and takes back its output after a cancel.
 * exportContent leads to runExport, which calls the subclass's exportContentImpl;
 * exportContentAsync adds a second thread that watches the first and reports to the delegate. A
 * subclass calls createTargetFolder and beginProgress first, then copies through copyBlocks or
 * copyToFile, which advance the shared counters. What an export makes has to be noted in made, the
 * record from which a cancel removes it.
 */
#include "files/ContentExportHelper.h"

#include "files/ContentExportHelperApp.h"
#include "files/ContentExportHelperAudio.h"
#include "files/ContentExportHelperDelegate.h"
#include "files/ContentExportHelperEBook.h"
#include "files/ContentExportHelperPackage.h"
#include "files/ExportTarget.h"
#include "files/FileUtilities.h"
#include "item/ContentItem.h"

#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/FileStream.h>
#include <Poco/Path.h>
#include <Poco/TemporaryFile.h>

#include <algorithm>
#include <istream>
#include <ostream>
#include <vector>

namespace Zida {

const std::string ContentExportHelper::FALLBACK_FILE_NAME = "Untitled";

namespace {

constexpr long POLL_MILLISECONDS = 500;

} // namespace

ContentExportHelper::ContentExportHelper(ContentItem& item)
    : exportContent(this, &ContentExportHelper::runExport)
    , item(item)
    , internalExportContent(this, &ContentExportHelper::internalExportContentImpl)
{
}

ContentExportHelper::~ContentExportHelper() = default;

ContentExportHelper* ContentExportHelper::createFor(ContentItem& item)
{
    switch (item.Type) {
    case ContentItem::AudioCollection:
        return new ContentExportHelperAudio(item);
    case ContentItem::Package:
        return new ContentExportHelperPackage(item);
    case ContentItem::DVDVideo:
    case ContentItem::SoftwareArchive:
    case ContentItem::Executable:
        return new ContentExportHelperApp(item);
    case ContentItem::EBook:
        return new ContentExportHelperEBook(item);
    default:
        return nullptr;
    }
}

// An export that fails without a cancel keeps the files already made; the exception travels on to
// whoever waits for the result.
void ContentExportHelper::runExport(const std::string& folder)
{
    // A cancel can also end the export with an exception (data cut off).
    try {
        exportContentImpl(folder);
    } catch (...) {
        if (isCancelled())
            made.removeAll();
        throw;
    }
    if (isCancelled())
        made.removeAll();
}

void ContentExportHelper::exportContentAsync(const std::string& folder)
{
    internalExportContent(folder);
}

void ContentExportHelper::internalExportContentImpl(const std::string& folder)
{
    // This thread only waits and reports while the export runs on another, so an asynchronous
    // export occupies two threads of the pool.
    Poco::ActiveResult<void> running = exportContent(folder);
    int reported = 0;
    while (!running.tryWait(POLL_MILLISECONDS)) {
        const int now = progress();
        if (now != reported && delegate)
            delegate->exportProgress(now);
        reported = now;
    }
    if (!delegate)
        return;
    // 100 is sent whatever the outcome. The message after it tells a failure; it is empty for a
    // success and also for a cancel that ended without an exception.
    delegate->exportProgress(100);
    delegate->exportFinished(running.failed() ? running.exception()->message() : std::string());
}

void ContentExportHelper::createTargetFolder(const std::string& folder, std::uint64_t bytesToWrite)
{
    // Noted before the folders are created, so a cancel finds them on record even when a later
    // step throws.
    made.noteFolders(folder);
    Poco::File(folder).createDirectories();
    if (bytesToWrite > 0 && getAvailableStorageSize(folder.c_str()) < bytesToWrite)
        throw Poco::Exception("Not enough available storage space");
}

void ContentExportHelper::beginProgress(std::uint64_t totalBytes)
{
    total = totalBytes;
    written = 0;
    current = 0;
}

bool ContentExportHelper::copyBlocks(std::istream& in, std::ostream& out, std::uint64_t length, std::size_t blockSize)
{
    std::vector<char> block(blockSize);
    std::uint64_t remaining = length;
    while (remaining > 0) {
        if (isCancelled())
            return false;
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, blockSize));
        in.read(block.data(), static_cast<std::streamsize>(wanted));
        // A short read is an error even at the end of the stream, since wanted never exceeds what
        // length still promises.
        if (static_cast<std::size_t>(in.gcount()) != wanted)
            throw Poco::ReadFileException("Unexpected end of data");
        out.write(block.data(), static_cast<std::streamsize>(wanted));
        if (!out)
            throw Poco::WriteFileException("Export file could not be written");
        remaining -= wanted;
        // With a total of 200000 bytes and blocks of 65536 the percentage goes 32, 65, 98 and,
        // after the last 3392 bytes, 100. written runs on across calls until beginProgress, while
        // remaining counts this call alone.
        written += wanted;
        if (total > 0)
            current = static_cast<std::uint64_t>(static_cast<double>(written) / static_cast<double>(total) * 100.0);
    }
    return true;
}

std::string ContentExportHelper::fileNameFromText(const std::string& text)
{
    return fileNameFromTitle(text, FALLBACK_FILE_NAME);
}

std::unique_ptr<std::istream> ContentExportHelper::openItemData() const
{
    std::unique_ptr<std::istream> data(item.open(AccessRawData));
    if (!data)
        throw Poco::FileNotFoundException("Item data not available", item.ContentId);
    return data;
}

std::uint64_t ContentExportHelper::sizeOfItemData(std::istream& data) const
{
    data.seekg(0, std::ios::end);
    // tellg gives -1 on a stream that has failed; the test below catches it before the cast could
    // turn it into a huge size.
    const std::streamoff size = data.tellg();
    data.seekg(0, std::ios::beg);
    if (size < 0 || !data)
        throw Poco::ReadFileException("Item data has no size", item.ContentId);
    return static_cast<std::uint64_t>(size);
}

bool ContentExportHelper::copyToFile(std::istream& in, std::uint64_t length, std::size_t blockSize,
    const std::string& folder, const std::string& target)
{
    // Created in the export's own folder, so the rename need not cross volumes, and the target
    // name appears only once the copy is complete.
    Poco::TemporaryFile temporary(folder);
    {
        Poco::FileOutputStream out(temporary.path(), std::ios::out | std::ios::trunc | std::ios::binary);
        if (!copyBlocks(in, out, length, blockSize))
            return false; // the temporary file goes with its object
        out.close();
    }
    made.noteFile(target);
    temporary.renameTo(target);
    // After renameTo the object stands for the target, which its destructor would delete without
    // this call.
    temporary.keep();
    return true;
}

std::string ContentExportHelper::prepareEntry(const std::string& folder, const std::vector<std::string>& parts)
{
    Poco::Path place(Poco::Path(folder).makeDirectory());
    // For the parts a, b, c.txt this adds a and b and leaves the last for the file. Written as i +
    // 1 because size() - 1 would wrap round for an empty list.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i)
        place.pushDirectory(parts[i]);
    made.noteFolders(place.toString());
    const std::string target = ExportTarget::prepare(folder, parts);
    made.noteFile(target);
    return target;
}

std::string ContentExportHelper::prepareEntryFolder(const std::string& folder, const std::vector<std::string>& parts)
{
    Poco::Path place(Poco::Path(folder).makeDirectory());
    for (const std::string& part : parts)
        place.pushDirectory(part);
    made.noteFolders(place.toString());
    return ExportTarget::prepareFolder(folder, parts);
}

} // namespace Zida
