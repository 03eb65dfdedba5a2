#pragma once

#include <Poco/Types.h>

#include <cstddef>
#include <string>

namespace Zida {

// One data file of a download, written at explicit positions straight into
// the system's file cache: a write that returns is in the file (a killed
// process loses nothing of it), and a full disk fails the write at once
// instead of losing buffered bytes later.
class DownloadDataFile {
public:
    // Opens the file for reading and writing, creating it when missing.
    // Raises the framework's file error for the path on failure.
    explicit DownloadDataFile(const std::string& path);
    ~DownloadDataFile();
    DownloadDataFile(const DownloadDataFile&) = delete;
    DownloadDataFile& operator=(const DownloadDataFile&) = delete;

    // Writes every byte or raises the framework's file error.
    void writeAt(Poco::UInt64 position, const char* data, std::size_t count);
    void close();
    const std::string& path() const { return name; }

private:
    int fd = -1;
    std::string name;
};

} // namespace Zida
