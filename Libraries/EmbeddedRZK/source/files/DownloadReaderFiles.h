#pragma once

#include <Poco/SharedPtr.h>

#include <cstddef>
#include <string>
#include <vector>

namespace Zida {

class FileReadStream;

// A reader's own streams on a download's data files, and the layout of the
// data files they were opened on. A download that starts afresh replaces
// its data files under the same names: streams on the files it replaced
// would read what the download no longer holds.
class DownloadReaderFiles {
public:
    DownloadReaderFiles();
    ~DownloadReaderFiles();

    bool areOpenFor(unsigned layout) const { return open && openLayout == layout; }
    // Opens a stream on each of the names, the data files of the layout,
    // in place of the ones held. Raises the framework's file error.
    void openFor(const std::vector<std::string>& names, unsigned layout);
    // The stream on the data file of the index; null past the last one.
    FileReadStream* file(std::size_t index);

private:
    std::vector<Poco::SharedPtr<FileReadStream>> streams;
    unsigned openLayout = 0;
    bool open = false;
};

} // namespace Zida
