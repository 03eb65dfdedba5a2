#pragma once

#include <istream>
#include <memory>
#include <string>

namespace Poco {
class Mutex;
}

namespace Zida {

class ContentItem;
class NonLinearPartialInputStreamBuf;
class ZipArchiveFile;
class ZipArchiveFileInputStream;

// One entry of an item's archive read through the item's data stream (a
// local file or a download still loading). A stored entry is a seekable
// window on the data stream, so byte ranges cost no more than the bytes
// asked for; a deflated entry is inflated and read forward. The data stream
// is not owned and must outlive this stream. A given mutex is only handed
// to the window buffer for readers that share one data stream.
class ContentItemFileInputStream : public std::istream {
public:
    ContentItemFileInputStream(const ContentItem* item, const ZipArchiveFile& entry, std::istream& data,
                               Poco::Mutex* mutex);
    // Looks the entry up by name; throws Poco::Exception "File not found"
    // when the archive has no such entry.
    ContentItemFileInputStream(const ContentItem* item, const std::string& name, std::istream& data,
                               Poco::Mutex* mutex);
    ~ContentItemFileInputStream() override;

    // Whether the entry is read through a seekable window.
    bool isSeekable() const { return window != nullptr; }
    // Where a stored entry's bytes begin in the data stream; -1 for a
    // deflated one.
    std::streamoff dataStart() const { return windowStart; }

private:
    void getStreamBuf(const ZipArchiveFile* entry, const std::string& name, std::istream& data, Poco::Mutex* mutex);

    std::unique_ptr<ZipArchiveFileInputStream> entryStream;
    std::unique_ptr<NonLinearPartialInputStreamBuf> window;
    std::streamoff windowStart = -1;
};

} // namespace Zida
