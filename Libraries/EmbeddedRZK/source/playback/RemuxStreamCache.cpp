#include "playback/RemuxStreamCache.h"

#include "dvd/VornToMP4.h"

#include <algorithm>
#include <cstring>

namespace Zida {

namespace {

// A shorter head is read through the remuxer as fast as from a copy.
constexpr std::uint32_t minimumHead = 32768;
constexpr int boxHeaderSize = 8;

} // namespace

RemuxStreamCache::RemuxStreamCache(CVornToMP4* remuxer) : _remuxer(remuxer)
{
    if (!remuxer)
        return;
    int prefix = 0, movie = 0, movieEnd = 0, padding = 0;
    remuxer->GetHeaderSizes(prefix, movie, movieEnd, padding);
    // Only bytes of the file can be zeros of it: a remuxer that failed to
    // lay out its title reports the padding it reserved, but has no bytes.
    const std::uint64_t fileLength = static_cast<std::uint32_t>(remuxer->GetFileLen());
    const std::uint64_t zeroStart = std::uint64_t(std::uint32_t(movieEnd)) + boxHeaderSize;
    if (padding > boxHeaderSize && movieEnd >= 0 && zeroStart < fileLength) {
        _zeroRangeStart = static_cast<std::uint32_t>(zeroStart);
        _zeroRangeLength = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(std::uint64_t(padding - boxHeaderSize), fileLength - zeroStart));
    }
    if (movie < 0 || static_cast<std::uint32_t>(movie) < minimumHead)
        return;
    const std::uint32_t length = static_cast<std::uint32_t>(movie);
    unsigned char* head = new unsigned char[length];
    // A head the remuxer cannot deliver whole is not cached: every read then
    // asks the remuxer, which answers what it has.
    if (static_cast<std::uint32_t>(remuxer->Read(head, 0, static_cast<int>(length))) != length) {
        delete[] head;
        return;
    }
    _head = head;
    _headLength = length;
}

RemuxStreamCache::~RemuxStreamCache() { delete[] _head; }

bool RemuxStreamCache::read(char* buffer, std::uint32_t offset, std::streamsize length) const
{
    if (length <= 0)
        return false;
    const std::uint64_t end = std::uint64_t(offset) + std::uint64_t(length);
    if (_head && end < _headLength) {
        std::memcpy(buffer, _head + offset, static_cast<std::size_t>(length));
        return true;
    }
    if (_zeroRangeLength > 0 && _zeroRangeStart < offset
        && end < std::uint64_t(_zeroRangeStart) + _zeroRangeLength) {
        std::memset(buffer, 0, static_cast<std::size_t>(length));
        return true;
    }
    return false;
}

} // namespace Zida
