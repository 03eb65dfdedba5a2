#pragma once

#include "files/FileReadStreamBuf.h"

#include <istream>
#include <string>

namespace Zida {

// A seekable input stream on a local file (see FileReadStreamBuf).
class FileReadStream : public std::istream {
public:
    FileReadStream();
    // Raises Poco's file exception for the path when it cannot be opened.
    explicit FileReadStream(const std::string& path, unsigned int mode = std::ios_base::in);
    ~FileReadStream() override;

    void open(const std::string& path, unsigned int mode = std::ios_base::in);
    void open(int descriptor);
    void close();

    FileReadStreamBuf* rdbuf();

private:
    FileReadStreamBuf buf;
};

} // namespace Zida
