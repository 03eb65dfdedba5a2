#pragma once

#include <Poco/Types.h>

#include <string>

namespace Zida {

// The words the user interface shows for a download, translated.

// "Downloading", "Download paused", "Download Failed: <error>" and so on.
// The status is a Download::Status value.
std::string downloadStatusText(int status, const std::string& errorText);

// "Cannot write to <folder>: No space left on device": a download that the
// disk holding its folder failed (full, read-only, not writable), with the
// system's reason for the error number (none for 0).
std::string downloadStorageErrorText(const std::string& folder, int systemError);

// "4 Minutes left -- 345 MB of 700 MB (1.2 MB/s)": sizes, the rate in KiB
// per second when known (speed above 0) and the time left when it is more
// than 20 seconds (remainingSeconds -1 when unknown).
std::string downloadProgressText(Poco::UInt64 loadedSize, Poco::UInt64 totalSize, int speed, int remainingSeconds);

// "Waiting for the connection -- 345 MB of 700 MB": the transfer lost its
// connection to the server and tries again until it has one, or no byte
// has come over it for a few seconds.
std::string downloadWaitingText(Poco::UInt64 loadedSize, Poco::UInt64 totalSize);

} // namespace Zida
