/*
 * Drives a Zida::Download for tests and looks at the outcome. startDownload hands a running
 * download to the caller, who owns it and can poll it with waitUntilDone. The bytes can then be
 * read back through a separate stream, and the chunk table can be read straight from the data file
 * without a Download object.
 */
#include "DownloadTestHelpers.h"

#include "files/DownloadResumeInfo.h"
#include "files/DownloadStream.h"

#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/FileStream.h>
#include <Poco/Thread.h>
#include <Poco/Timestamp.h>

#include <algorithm>

namespace DownloadTest {

bool waitUntilDone(const Zida::Download& download, int seconds)
{
    return waitUntil(
        [&] {
            const auto status = download.getStatus();
            return status == Zida::Download::STATUS_FINISHED || status == Zida::Download::STATUS_FAILED;
        },
        seconds);
}

std::string readThroughStream(Zida::Download& download, Poco::UInt64 offset, std::size_t count)
{
    Zida::DownloadStream stream(download);
    // With badbit in the mask, an exception raised while fetching reaches the caller. A plain end
    // of data sets only eofbit and failbit, so it gives a shorter string instead.
    stream.exceptions(std::ios::badbit);
    stream.seekg(static_cast<std::streamoff>(offset));
    std::string bytes(count, '\0');
    stream.read(&bytes[0], static_cast<std::streamsize>(count));
    bytes.resize(static_cast<std::size_t>(stream.gcount()));
    return bytes;
}

int storedChunks(const std::string& dataFile)
{
    try {
        Poco::FileInputStream in(dataFile, std::ios::binary);
        const Zida::DownloadResumeInfo info = Zida::DownloadResumeInfo::read(in, Poco::File(dataFile).getSize());
        return static_cast<int>(std::count_if(info.chunks.begin(), info.chunks.end(),
                                              [](const Zida::DownloadChunk& chunk) { return chunk.loaded != 0; }));
    } catch (const Poco::Exception&) {
        // -1 stays distinct from 0, which means a readable table with no chunk loaded yet.
        return -1;
    }
}

std::unique_ptr<Zida::Download> startDownload(const std::string& url, const std::string& path,
                                              const std::string& contentId)
{
    auto download = std::make_unique<Zida::Download>(Zida::URI(url), path, contentId);
    download->init();
    // A download that failed in init is returned without resume, so the caller can still examine
    // its status.
    if (download->getStatus() != Zida::Download::STATUS_FAILED)
        download->resume();
    return download;
}

} // namespace DownloadTest
