/*
 * Sets up an istream whose own buffer member reads a window of another stream.
 */
#include "files/NonLinearPartialInputStream.h"

namespace Zida {

namespace {
constexpr int windowBufferSize = 8192;
}

NonLinearPartialInputStream::NonLinearPartialInputStream(std::istream& source, std::streampos start,
                                                         std::size_t size)
    : std::istream(nullptr),
      buf(source, start, size, windowBufferSize)
{
    // Set only here, since buf does not exist yet when the base is built.
    rdbuf(&buf);
}

NonLinearPartialInputStream::~NonLinearPartialInputStream() = default;

} // namespace Zida
