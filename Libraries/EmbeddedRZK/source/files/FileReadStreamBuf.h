#pragma once

#include "files/DataSourceStreamBuf.h"

#include <cstdint>
#include <string>

namespace Zida {

// Reads a local file through its descriptor in blocks of 32 KiB. The size
// is learned once at open time, so seeking from the end costs no system
// call; growth of the file afterwards is not seen.
class FileReadStreamBuf : public DataSourceStreamBuf {
public:
    FileReadStreamBuf();
    ~FileReadStreamBuf() override;

    // Opens the file read-only. mode is accepted for the callers' sake and
    // ignored. Raises Poco's file exception for the path on failure
    // (Poco::FileNotFoundException, Poco::FileAccessDeniedException, ...).
    void open(const std::string& path, unsigned int mode);
    // Takes over an open descriptor; -1 raises the file exception for the
    // path given last (the caller's failed open).
    void open(int descriptor);
    bool close();
    // The open file's descriptor (-1 when closed), for callers that hand
    // the file's bytes on without reading them (sendfile).
    int descriptor() const { return fd; }

protected:
    std::int64_t getDataSourceSize() override;
    int readFromDataSource(char* buffer, std::streamsize length) override;

private:
    int fd = -1;
    std::int64_t size = 0;
    std::string path;
};

} // namespace Zida
