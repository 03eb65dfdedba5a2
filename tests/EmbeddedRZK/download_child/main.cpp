// The downloading process of the kill test: downloads url to path (or resumes
// the download already there) and exits 0 once it has finished and verified.
// The test kills it at chosen points and checks that nothing was lost.
#include "../download/DownloadTestHelpers.h"

#include "files/Download.h"

#include <Poco/File.h>
#include <Poco/Thread.h>

#include <iostream>
#include <memory>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: " << argv[0] << " <url> <path>\n";
        return 2;
    }
    const std::string url = argv[1];
    const std::string path = argv[2];
    using DownloadTest::chunk;
    using Zida::Download;

    std::unique_ptr<Download> download;
    if (Poco::File(path + ".dlcache").exists())
        download = std::make_unique<Download>(Zida::URI(), path, "");
    else
        download = std::make_unique<Download>(Zida::URI(url), path, "KILLED-1");
    download->init();
    download->resume();
    // One pause on the way saves the chunk table in the middle of a run.
    const Poco::UInt64 start = download->getLoadedSize();
    if (DownloadTest::waitUntil([&] { return download->getLoadedSize() >= start + 2 * Poco::UInt64(chunk); }, 120)) {
        download->suspend(true);
        Poco::Thread::sleep(20);
        download->resume();
    }
    if (!DownloadTest::waitUntilDone(*download, 120))
        return 1;
    return download->getStatus() == Download::STATUS_FINISHED ? 0 : 1;
}
