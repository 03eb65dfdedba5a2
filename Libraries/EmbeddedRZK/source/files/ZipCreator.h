#pragma once

#include "files/ZipCreatorStreamBuf.h"

#include <ostream>

namespace Zida {

// Writes a zip archive as a stream: addEntry, then the entry's bytes with
// ordinary stream output, then the next entry, and finally close (or the
// destructor). The output belongs to the caller, who checks its state after
// closing.
class ZipCreator : public std::ostream {
public:
    ZipCreator(std::ostream& out, bool seekable);
    virtual ~ZipCreator();

    ZipArchiveFile* addEntry(const std::string& name, Poco::UInt64 expectedSize,
                             ZipArchiveFile::CompressionMethod method);
    void close();

    ZipCreatorStreamBuf* rdbuf() { return &buffer; }

private:
    ZipCreatorStreamBuf buffer;
};

} // namespace Zida
