#pragma once

#include "files/DataSourceStreamBuf.h"

#include <cstddef>
#include <cstdint>
#include <istream>

namespace Zida {

// A seekable window of `size` bytes from `start` onto another input stream.
// The source is sought before every fill, so several windows and other
// readers may take turns on one source stream; it is not owned and must
// outlive the window.
class NonLinearPartialInputStreamBuf : public DataSourceStreamBuf {
public:
    NonLinearPartialInputStreamBuf(std::istream& source, std::streampos start, std::size_t size,
                                   int bufferSize);
    ~NonLinearPartialInputStreamBuf() override;

protected:
    std::int64_t getDataSourceSize() override;
    int readFromDataSource(char* buffer, std::streamsize length) override;

private:
    std::streampos start;
    std::uint64_t size;
    std::istream& source;
};

} // namespace Zida
