#pragma once

#include "files/Download.h"
#include "support/Polling.h"

#include <Poco/Types.h>

#include <functional>
#include <string>

namespace DownloadTest {

constexpr Poco::Int32 chunk = 524288;

using VornTest::waitUntil;

// Waits for status 3 or 4 of a download.
bool waitUntilDone(const Zida::Download& download, int seconds = 60);

// Reads count bytes from offset through a DownloadStream of its own.
std::string readThroughStream(Zida::Download& download, Poco::UInt64 offset, std::size_t count);

// How many chunks the chunk table in a data file counts as stored; -1
// while the file holds no readable resume information.
int storedChunks(const std::string& dataFile);

// Constructs, initialises and resumes a download, as an item does.
std::unique_ptr<Zida::Download> startDownload(const std::string& url, const std::string& path,
                                              const std::string& contentId = "ITEM-1");

} // namespace DownloadTest
