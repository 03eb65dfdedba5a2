#pragma once

#include "files/DownloadStreamBuf.h"

#include <Poco/SharedPtr.h>

#include <istream>

namespace Zida {

// A seekable input stream over a download, finished or still loading.
// Given by reference, the download must outlive the stream; given as a
// shared pointer, the stream keeps it alive for as long as it reads.
class DownloadStream : public std::istream {
public:
    explicit DownloadStream(Download& download);
    explicit DownloadStream(const Poco::SharedPtr<Download>& download);
    ~DownloadStream() override;

    DownloadStreamBuf* rdbuf() { return &buf; }

private:
    Poco::SharedPtr<Download> held; // declared first: outlives the buffer
    DownloadStreamBuf buf;
};

} // namespace Zida
