#pragma once

#include <cstdint>
#include <ios>

class CVornToMP4;

namespace Zida {

// What the remux stream can answer without the remuxer: a copy of the start
// of the virtual file (when it is at least 32 KiB long) and the free box's
// body, which holds only zeros. Read-only after construction, so several
// streams over one remuxer may share it.
class RemuxStreamCache {
public:
    explicit RemuxStreamCache(CVornToMP4* remuxer);
    ~RemuxStreamCache();
    RemuxStreamCache(const RemuxStreamCache&) = delete;
    RemuxStreamCache& operator=(const RemuxStreamCache&) = delete;

    // Fills buffer with the length bytes at offset and returns true when they
    // lie wholly in the cached head or strictly inside the zero range.
    bool read(char* buffer, std::uint32_t offset, std::streamsize length) const;

    std::uint32_t headLength() const { return _headLength; }
    std::uint32_t zeroRangeStart() const { return _zeroRangeStart; }
    std::uint32_t zeroRangeLength() const { return _zeroRangeLength; }

private:
    CVornToMP4* _remuxer;
    std::uint32_t _headLength = 0;
    unsigned char* _head = nullptr;
    std::uint32_t _zeroRangeStart = 0;
    std::uint32_t _zeroRangeLength = 0;
};

} // namespace Zida
