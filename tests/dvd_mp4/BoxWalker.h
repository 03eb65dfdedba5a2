#pragma once

// A small reader of ISO base media boxes for the tests: finds boxes by path
// and checks that the sizes of a box tree are consistent.

#include <cstdint>
#include <string>
#include <vector>

namespace Mp4Test {

struct Box {
    std::string type;
    size_t offset = 0;   // of the size field
    uint32_t size = 0;
    size_t payload() const { return offset + 8; }
};

uint32_t be32(const std::string& bytes, size_t at);
uint16_t be16(const std::string& bytes, size_t at);

// The boxes directly inside [begin, end); empty and ok = false when a size
// does not fit.
std::vector<Box> children(const std::string& bytes, size_t begin, size_t end, bool* ok);

// Every box whose path (types joined by "/", e.g. "moov/trak/mdia/mdhd")
// matches, in file order. The walk descends into the container boxes only.
std::vector<Box> find(const std::string& bytes, const std::string& path);

// True when every container's children exactly fill it, from `begin` to the
// end of `bytes` (or to `end` when given).
bool sizesConsistent(const std::string& bytes, size_t begin = 0, size_t end = std::string::npos);

// Every track's sample tables agree (stts samples, stsz and stco counts) and
// every chunk lies inside the mdat payload. Empty when so, else the fault.
std::string sampleTableFault(const std::string& bytes);

// A whole box (size and type included) as bytes.
std::string boxBytes(const std::string& bytes, const Box& box);

} // namespace Mp4Test
