#pragma once

#include <istream>
#include <memory>
#include <string>

namespace Zida {

class ZipArchive;
class ZipArchiveFile;

// The uncompressed bytes of one archive entry: a seekable window on the
// archive for stored entries, a forward-only inflating stream for deflated
// ones. Needs only the archive stream, which must outlive it; several entry
// streams may share one archive stream on one thread.
class ZipArchiveFileInputStream : public std::istream {
public:
    ZipArchiveFileInputStream(std::istream& archiveStream, const ZipArchiveFile& file);
    // Throws Poco::FileNotFoundException when the archive has no such entry.
    ZipArchiveFileInputStream(std::istream& archiveStream, const ZipArchive& archive, const std::string& name);
    virtual ~ZipArchiveFileInputStream();

private:
    std::streambuf* getStreamBuf(std::istream& archiveStream, const ZipArchiveFile& file);

    // The chain of inner streams, innermost first; the last one's buffer is ours.
    std::unique_ptr<std::istream> window;
    std::unique_ptr<std::istream> inflater;
};

} // namespace Zida
