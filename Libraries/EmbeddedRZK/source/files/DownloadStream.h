#pragma once

#include "files/DownloadStreamBuf.h"

#include <istream>

namespace Zida {

// A seekable input stream over a download, finished or still loading.
// The download must outlive the stream.
class DownloadStream : public std::istream {
public:
    explicit DownloadStream(Download& download);
    ~DownloadStream() override;

    DownloadStreamBuf* rdbuf() { return &buf; }

private:
    DownloadStreamBuf buf;
};

} // namespace Zida
