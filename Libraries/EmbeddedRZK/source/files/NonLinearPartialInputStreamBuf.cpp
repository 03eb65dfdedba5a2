#include "files/NonLinearPartialInputStreamBuf.h"

#include <algorithm>
#include <climits>

namespace Zida {

NonLinearPartialInputStreamBuf::NonLinearPartialInputStreamBuf(std::istream& source, std::streampos start,
                                                               std::size_t size, int bufferSize)
    : DataSourceStreamBuf(bufferSize),
      start(start),
      size(size),
      source(source)
{
}

NonLinearPartialInputStreamBuf::~NonLinearPartialInputStreamBuf() = default;

std::int64_t NonLinearPartialInputStreamBuf::getDataSourceSize()
{
    return static_cast<std::int64_t>(size);
}

int NonLinearPartialInputStreamBuf::readFromDataSource(char* buffer, std::streamsize length)
{
    if (offset < 0 || static_cast<std::uint64_t>(offset) >= size)
        return 0;
    const std::uint64_t left = size - static_cast<std::uint64_t>(offset);
    const auto wanted = static_cast<std::streamsize>(
        std::min<std::uint64_t>({static_cast<std::uint64_t>(length), left, INT_MAX}));

    // Another reader of the source may have run into its end; that must not
    // stop this window from reading its own bytes. A bad source stays bad.
    source.clear(source.rdstate() & std::ios_base::badbit);
    source.seekg(start + std::streamoff(offset));
    source.read(buffer, wanted);
    return static_cast<int>(source.gcount());
}

} // namespace Zida
