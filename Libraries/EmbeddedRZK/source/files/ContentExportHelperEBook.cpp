/*
 * Copies the item's data into a single file: it measures the stream, creates the target's parent
 * folder and leaves the transfer to one copyToFile call.
 */
#include "files/ContentExportHelperEBook.h"

#include "item/ContentItem.h"

#include <Poco/Exception.h>
#include <Poco/Path.h>

#include <istream>

namespace Zida {

namespace {

constexpr std::size_t BLOCK_SIZE = 65536;

} // namespace

ContentExportHelperEBook::ContentExportHelperEBook(ContentItem& item)
    : ContentExportHelper(item)
{
}

void ContentExportHelperEBook::exportContentImpl(const std::string& target)
{
    const Poco::Path path(target);
    // A path that ends in a separator parses as a folder without a file name, so it is refused
    // before the data is opened.
    if (path.getFileName().empty())
        throw Poco::PathSyntaxException("The e-book needs a file name", target);
    const std::string folder = path.parent().toString();

    std::unique_ptr<std::istream> data = openItemData();
    const std::uint64_t size = sizeOfItemData(*data);
    createTargetFolder(folder, size);
    beginProgress(size);
    copyToFile(*data, size, BLOCK_SIZE, folder, target);
}

} // namespace Zida
