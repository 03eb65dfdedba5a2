/*
 * Connects a standard input stream to a download's buffer, attached by init once the buffer has
 * been constructed.
 */
#include "files/DownloadStream.h"

namespace Zida {

DownloadStream::DownloadStream(Download& download) : std::istream(nullptr), buf(download)
{
    init(&buf);
}

DownloadStream::DownloadStream(const Poco::SharedPtr<Download>& download)
    : std::istream(nullptr), held(download), buf(*held.get())
{
    init(&buf);
}

DownloadStream::~DownloadStream() = default;

} // namespace Zida
