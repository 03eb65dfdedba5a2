#pragma once

#include "files/NonLinearPartialInputStreamBuf.h"

#include <cstddef>
#include <istream>

namespace Zida {

// A seekable input stream over a window of another stream
// (see NonLinearPartialInputStreamBuf), buffered in blocks of 8 KiB.
class NonLinearPartialInputStream : public std::istream {
public:
    NonLinearPartialInputStream(std::istream& source, std::streampos start, std::size_t size);
    ~NonLinearPartialInputStream() override;

private:
    NonLinearPartialInputStreamBuf buf;
};

} // namespace Zida
