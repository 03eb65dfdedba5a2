#pragma once

#include "files/DataSourceStreamBuf.h"

#include <cstdint>
#include <iosfwd>

class CVornToMP4;

namespace Poco {
namespace Net {
class NameValueCollection;
}
} // namespace Poco

namespace Zida {

class RemuxStreamCache;

// Reads the virtual MP4 of a remuxer as a seekable stream, in blocks of
// 32 KiB.
class RemuxStreamBuf : public DataSourceStreamBuf {
public:
    // Opens the DVD package on source and remuxes the title (0 or less: the
    // main title) with the given audio stream as default track and the given
    // sub-picture stream. A failing read of the package throws. The buffer
    // owns the remuxer, and the source when ownsSource is set (also when
    // construction throws).
    RemuxStreamBuf(std::istream* source, bool ownsSource, int title, int audio, int subpicture);
    // Over a prepared remuxer that the caller keeps owning.
    explicit RemuxStreamBuf(CVornToMP4* remuxer);
    ~RemuxStreamBuf() override;
    RemuxStreamBuf(const RemuxStreamBuf&) = delete;
    RemuxStreamBuf& operator=(const RemuxStreamBuf&) = delete;

    std::int64_t getDataSourceSize() override;
    int readFromDataSource(char* buffer, std::streamsize length) override;

    // Adds "VideoIsWidescreen" (16:9 only), "VideoTitleCount", sets "title",
    // adds "AudioStreamCount" and "Audio<i>Lang" for every audio stream.
    void getVideoProperties(Poco::Net::NameValueCollection& properties) const;

    // Set by a user that keeps a cache of the remuxer's head; not owned.
    RemuxStreamCache* headCache = nullptr;

private:
    std::istream* _source = nullptr;
    bool _sourceOwned = false;
    CVornToMP4* _remuxer = nullptr;
    bool _remuxerOwned = false;
};

} // namespace Zida
