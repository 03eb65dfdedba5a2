/*
 * Splits a byte range into size-prefixed boxes and builds path lookup, a size check and a sample
 * table check on that one step. Offsets are absolute positions in the whole string at every depth,
 * so a box found deep in the tree can be read without its parents. The split is all or nothing:
 * one bad size empties the result for that range, and the callers differ in whether they look at
 * the flag that reports it.
 */
#include "BoxWalker.h"

#include <set>

namespace Mp4Test {

namespace {

// Types whose payload is itself a run of boxes. Both recursive walks stop at a type that is not
// listed here, so its payload is never parsed as boxes.
const std::set<std::string>& containers()
{
    static const std::set<std::string> types = {"moov", "trak", "edts", "mdia", "minf", "dinf", "stbl"};
    return types;
}

// Recurses only where the path can still match. The slash added to the prefix compares whole
// types: "moov/trak" leads on to "moov/trak/mdia" but not to "moov/trakx". The flag from children
// is ignored, so a damaged range simply yields no boxes.
void collect(const std::string& bytes, size_t begin, size_t end, const std::string& prefix,
             const std::string& path, std::vector<Box>& found)
{
    bool ok = true;
    for (const Box& box : children(bytes, begin, end, &ok)) {
        const std::string here = prefix.empty() ? box.type : prefix + "/" + box.type;
        if (here == path)
            found.push_back(box);
        else if (containers().count(box.type) && path.compare(0, here.size() + 1, here + "/") == 0)
            collect(bytes, box.payload(), box.offset + box.size, here, path, found);
    }
}

bool consistent(const std::string& bytes, size_t begin, size_t end)
{
    bool ok = true;
    for (const Box& box : children(bytes, begin, end, &ok))
        if (containers().count(box.type) && !consistent(bytes, box.payload(), box.offset + box.size))
            return false;
    return ok;
}

} // namespace

// There is no bounds check, so four bytes must exist at the position. Reading through unsigned
// char keeps bytes of 0x80 and above from being sign-extended into the higher bits.
uint32_t be32(const std::string& bytes, size_t at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

uint16_t be16(const std::string& bytes, size_t at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    return uint16_t((p[0] << 8) | p[1]);
}

std::vector<Box> children(const std::string& bytes, size_t begin, size_t end, bool* ok)
{
    std::vector<Box> boxes;
    *ok = true;
    size_t at = begin;
    while (at < end) {
        if (end - at < 8) {
            *ok = false;
            return {};
        }
        Box box;
        box.offset = at;
        box.size = be32(bytes, at);
        box.type = bytes.substr(at + 4, 4);
        // A size counts its own 8-byte header, so smaller values, including the special sizes 0
        // and 1, are rejected. Comparing with the bytes left, not with a sum, cannot overflow.
        if (box.size < 8 || box.size > end - at) {
            *ok = false;
            return {};
        }
        boxes.push_back(box);
        at += box.size;
    }
    return boxes;
}

std::vector<Box> find(const std::string& bytes, const std::string& path)
{
    std::vector<Box> found;
    collect(bytes, 0, bytes.size(), "", path, found);
    return found;
}

bool sizesConsistent(const std::string& bytes, size_t begin, size_t end)
{
    return consistent(bytes, begin, end == std::string::npos ? bytes.size() : end);
}

std::string sampleTableFault(const std::string& bytes)
{
    const auto mdat = find(bytes, "mdat");
    if (mdat.size() != 1)
        return "not one mdat box";
    // 64-bit bounds keep the sum of a 32-bit chunk offset and size from wrapping in the comparison
    // below.
    const uint64_t dataBegin = mdat[0].payload();
    const uint64_t dataEnd = uint64_t(mdat[0].offset) + mdat[0].size;
    for (const Box& stbl : find(bytes, "moov/trak/mdia/minf/stbl")) {
        bool ok = true;
        uint64_t sttsSamples = 0;
        std::vector<uint32_t> sizes;
        std::vector<uint32_t> chunks;
        for (const Box& box : children(bytes, stbl.payload(), stbl.offset + stbl.size, &ok)) {
            const size_t at = box.payload();
            if (box.type == "stts")
                for (uint32_t i = 0; i < be32(bytes, at + 4); ++i)
                    sttsSamples += be32(bytes, at + 8 + 8 * i);
            if (box.type == "stsz")
                for (uint32_t i = 0; i < be32(bytes, at + 8); ++i)
                    sizes.push_back(be32(bytes, at + 12 + 4 * i));
            if (box.type == "stco")
                for (uint32_t i = 0; i < be32(bytes, at + 4); ++i)
                    chunks.push_back(be32(bytes, at + 8 + 4 * i));
        }
        if (!ok)
            return "stbl children do not fill it";
        // Equal counts mean one sample per chunk, which lets the next loop pair chunk i with size
        // i.
        if (sttsSamples != sizes.size() || chunks.size() != sizes.size())
            return "stts, stsz and stco count different samples";
        for (size_t i = 0; i < chunks.size(); ++i)
            if (chunks[i] < dataBegin || uint64_t(chunks[i]) + sizes[i] > dataEnd)
                return "chunk " + std::to_string(i) + " lies outside the media data";
    }
    return "";
}

std::string boxBytes(const std::string& bytes, const Box& box)
{
    return bytes.substr(box.offset, box.size);
}

} // namespace Mp4Test
