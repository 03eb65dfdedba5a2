/*
 * Reopens a reader's set of file streams as a whole, tagged with the layout they belong to.
 */
#include "files/DownloadReaderFiles.h"

#include "files/FileReadStream.h"

namespace Zida {

DownloadReaderFiles::DownloadReaderFiles() = default;

DownloadReaderFiles::~DownloadReaderFiles() = default;

void DownloadReaderFiles::openFor(const std::vector<std::string>& names, unsigned layout)
{
    // Stays false if an open below throws, so a partly filled set never passes areOpenFor.
    open = false;
    streams.clear();
    for (const std::string& name : names) {
        Poco::SharedPtr<FileReadStream> stream = new FileReadStream();
        stream->exceptions(std::ios::badbit | std::ios::failbit);
        stream->open(name, std::ios::in | std::ios::binary);
        streams.push_back(stream);
    }
    openLayout = layout;
    open = true;
}

FileReadStream* DownloadReaderFiles::file(std::size_t index)
{
    return index < streams.size() ? streams[index].get() : nullptr;
}

} // namespace Zida
