/*
 * Helpers for checking zip code against independently made bytes and outside tools. Little-endian
 * packing and unpacking sits at the bottom; buildArchive strings such fields together with the
 * data of each entry, while RawEntry's factories prepare entries with consistent sizes and CRC.
 * Shell commands run through a pipe, and the Python and unzip helpers build on that. Two stream
 * buffers take a writer's output: one collects it in memory without seeking, the other tracks a
 * position and a length over a file descriptor and needs closing to give the file its final size.
 */
#include "ZipTestTools.h"

#include <Poco/Checksum.h>
#include <Poco/Exception.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <sys/wait.h>

namespace ZipTest {

namespace {

// Walks from the highest byte down, shifting as it goes: the bytes 34 12 (hex) give 0x12, then
// 0x1234. The cast to unsigned char keeps bytes above 0x7F from being sign-extended into the
// result.
Poco::UInt64 get(const std::string& bytes, std::size_t at, int count)
{
    if (at + count > bytes.size())
        throw std::out_of_range("read past the end of a record");
    Poco::UInt64 value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

std::string put(Poco::UInt64 value, int count)
{
    std::string bytes;
    for (int i = 0; i < count; ++i, value >>= 8)
        bytes.push_back(static_cast<char>(value & 0xFF));
    return bytes;
}

} // namespace

Poco::UInt32 u16(const std::string& bytes, std::size_t at) { return static_cast<Poco::UInt32>(get(bytes, at, 2)); }
Poco::UInt32 u32(const std::string& bytes, std::size_t at) { return static_cast<Poco::UInt32>(get(bytes, at, 4)); }
Poco::UInt64 u64(const std::string& bytes, std::size_t at) { return get(bytes, at, 8); }
std::string le16(Poco::UInt16 value) { return put(value, 2); }
std::string le32(Poco::UInt32 value) { return put(value, 4); }
std::string le64(Poco::UInt64 value) { return put(value, 8); }

Poco::UInt32 crc32Of(const std::string& bytes)
{
    Poco::Checksum crc(Poco::Checksum::TYPE_CRC32);
    crc.update(bytes);
    return crc.checksum();
}

std::string zipError(const std::function<void()>& action)
{
    // Only Poco exceptions are turned into text; others pass through to the caller. A Poco
    // exception with an empty message looks the same as success.
    try {
        action();
    } catch (const Poco::Exception& e) {
        return e.message();
    }
    return "";
}

int run(const std::string& command, std::string* output)
{
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        throw std::runtime_error("cannot run " + command);
    std::array<char, 4096> block;
    std::string text;
    std::size_t n;
    // Read to the end before pclose, so that a command with much output neither blocks on a full
    // pipe nor loses its reader.
    while ((n = fread(block.data(), 1, block.size(), pipe)) > 0)
        text.append(block.data(), n);
    const int status = pclose(pipe);
    if (output)
        *output = text;
    // -1 stands for a shell that did not exit normally, or for a failed pclose.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int runPython(const std::string& folder, const std::string& script, const std::string& arguments,
              std::string* output)
{
    const std::string path = folder + "/script.py";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // script before Python opens it. A later call with the same folder overwrites it.
    std::ofstream(path, std::ios::trunc) << script;
    return run("python3 " + path + " " + arguments, output);
}

bool unzipTestPasses(const std::string& archive, std::string* output)
{
    std::string text;
    const int rc = run("unzip -t '" + archive + "'", &text);
    if (output)
        *output = text;
    return rc == 0 && text.find("No errors detected") != std::string::npos;
}

std::streamsize ForwardOnlyBuf::xsputn(const char* s, std::streamsize n)
{
    bytes.append(s, static_cast<std::size_t>(n));
    return n;
}

// No put area is set, so single characters arrive here. An eof argument carries no character and
// still has to report success, hence not_eof.
ForwardOnlyBuf::int_type ForwardOnlyBuf::overflow(int_type c)
{
    if (!traits_type::eq_int_type(c, traits_type::eof()))
        bytes.push_back(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
}

} // namespace ZipTest

#include <zlib.h>

namespace ZipTest {

RawEntry RawEntry::stored(const std::string& name, const std::string& content)
{
    RawEntry e;
    e.name = name;
    e.data = content;
    e.crc = crc32Of(content);
    e.uncompressedSize = e.compressedSize = content.size();
    return e;
}

RawEntry RawEntry::deflated(const std::string& name, const std::string& content)
{
    // Starting from the stored form keeps the CRC and uncompressed size of the plain content; only
    // the method, data and compressed size change.
    RawEntry e = stored(name, content);
    e.method = 8;
    e.data = rawDeflate(content);
    e.compressedSize = e.data.size();
    return e;
}

std::string rawDeflate(const std::string& bytes)
{
    z_stream z{};
    // Negative window bits make zlib leave out its own header and trailer.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    // deflateBound gives room for the worst case, so one call with Z_FINISH must reach
    // Z_STREAM_END; the string is cut to the real size afterwards.
    std::string out(deflateBound(&z, bytes.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END)
        throw std::runtime_error("deflate");
    return out;
}

std::string buildArchive(const std::vector<RawEntry>& entries, EndRecords end, const std::string& comment)
{
    const Poco::UInt16 dosTime = 0;
    const Poco::UInt16 dosDate = (1 << 5) | 1; // 1 January 1980
    // Saturates at 0xFFFFFFFF, the same limit at which the size goes into the extra field below;
    // the two tests must agree.
    auto field32 = [](Poco::UInt64 v) { return le32(v >= 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<Poco::UInt32>(v)); };

    std::string archive;
    std::string directory;
    for (const RawEntry& e : entries) {
        const Poco::UInt64 offset = archive.size();
        // The fixed part takes 30 bytes, so a first entry named "a" with the data "hi" puts the
        // second at offset 33.
        archive += le32(0x04034B50) + le16(20) + le16(e.flags) + le16(e.method) + le16(dosTime) + le16(dosDate)
                 + le32(e.crc) + field32(e.compressedSize) + field32(e.uncompressedSize)
                 + le16(static_cast<Poco::UInt16>(e.name.size())) + le16(0) + e.name + e.data;

        // The zip64 values must come in this order, and only those whose 32-bit field holds
        // 0xFFFFFFFF, since a reader tells them apart by that alone.
        std::string extra;
        if (e.uncompressedSize >= 0xFFFFFFFF)
            extra += le64(e.uncompressedSize);
        if (e.compressedSize >= 0xFFFFFFFF)
            extra += le64(e.compressedSize);
        if (e.offsetInZip64Field)
            extra += le64(offset);
        // The length excludes the 4-byte header itself: three values give a length of 24 and 28
        // bytes in all.
        if (!extra.empty())
            extra = le16(1) + le16(static_cast<Poco::UInt16>(extra.size())) + extra;
        directory += le32(0x02014B50) + le16(e.madeBy) + le16(20) + le16(e.flags) + le16(e.method) + le16(dosTime)
                   + le16(dosDate) + le32(e.crc) + field32(e.compressedSize) + field32(e.uncompressedSize)
                   + le16(static_cast<Poco::UInt16>(e.name.size())) + le16(static_cast<Poco::UInt16>(extra.size()))
                   + le16(static_cast<Poco::UInt16>(e.comment.size())) + le16(0) + le16(0)
                   + le32(e.externalAttributes) + (e.offsetInZip64Field ? le32(0xFFFFFFFF) : le32(static_cast<Poco::UInt32>(offset)))
                   + e.name + extra + e.comment;
    }
    const Poco::UInt64 directoryOffset = archive.size();
    archive += directory;
    const Poco::UInt16 count = static_cast<Poco::UInt16>(entries.size());
    if (end == EndRecords::Zip64) {
        const Poco::UInt64 record = archive.size();
        // 44 is the size of the 56-byte record without its signature and this 8-byte size field.
        archive += le32(0x06064B50) + le64(44) + le16(45) + le16(45) + le32(0) + le32(0) + le64(entries.size())
                 + le64(entries.size()) + le64(directory.size()) + le64(directoryOffset);
        archive += le32(0x07064B50) + le32(0) + le64(record) + le32(1);
    } else if (end == EndRecords::LocatorWithoutRecord) {
        archive += le32(0x07064B50) + le32(0) + le64(0) + le32(1);
    }
    // With Zip64 the directory offset is masked, so a reader has to fetch it from the zip64
    // record; the counts and directory size stay real here.
    archive += le32(0x06054B50) + le16(0) + le16(0) + le16(count) + le16(count)
             + le32(static_cast<Poco::UInt32>(directory.size()))
             + (end == EndRecords::Zip64 ? le32(0xFFFFFFFF) : le32(static_cast<Poco::UInt32>(directoryOffset)))
             + le16(static_cast<Poco::UInt16>(comment.size())) + comment;
    return archive;
}

} // namespace ZipTest

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace ZipTest {

SparseFileBuf::SparseFileBuf(const std::string& path)
    : fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644))
    , position(0)
    , length(0)
{
    if (fd < 0)
        throw std::runtime_error("cannot create " + path);
}

SparseFileBuf::~SparseFileBuf()
{
    close();
}

bool SparseFileBuf::close()
{
    // A repeated call, such as the destructor's after an explicit close, does nothing and
    // succeeds. The destructor drops the result, so callers who need to know of a failure close
    // explicitly.
    if (fd < 0)
        return true;
    // Skipped zeros at the end never reached the file; without this it would end at the last byte
    // really written.
    const bool ok = ::ftruncate(fd, static_cast<off_t>(length)) == 0;
    ::close(fd);
    fd = -1;
    return ok;
}

std::streamsize SparseFileBuf::xsputn(const char* s, std::streamsize n)
{
    // Writing 1 MiB of zeros to a new file only advances the position and length to 1 MiB. Shorter
    // runs are written as they are.
    const bool zeros = n >= 4096 && std::all_of(s, s + n, [](char c) { return c == 0; });
    // A failed or short write returns 0 and leaves the position alone, which the stream reports as
    // an error.
    if (!zeros && ::pwrite(fd, s, static_cast<std::size_t>(n), static_cast<off_t>(position)) != n)
        return 0;
    position += static_cast<Poco::UInt64>(n);
    // Going back to patch a header must not shorten the file: with length 1000, 4 bytes written at
    // 14 leave the position at 18 and the length at 1000.
    length = std::max(length, position);
    return n;
}

SparseFileBuf::int_type SparseFileBuf::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    // Going through xsputn keeps the position and length updated in one place.
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

// Only the position moves; a seek past the end lengthens the file once something is written there.
// Targets before the start are refused with -1, and offset 0 from the current position serves as
// tell.
SparseFileBuf::pos_type SparseFileBuf::seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode)
{
    const off_type base = dir == std::ios_base::beg ? 0
        : dir == std::ios_base::cur ? static_cast<off_type>(position) : static_cast<off_type>(length);
    if (base + off < 0)
        return pos_type(off_type(-1));
    position = static_cast<Poco::UInt64>(base + off);
    return pos_type(static_cast<off_type>(position));
}

SparseFileBuf::pos_type SparseFileBuf::seekpos(pos_type pos, std::ios_base::openmode which)
{
    return seekoff(off_type(pos), std::ios_base::beg, which);
}

} // namespace ZipTest
