#pragma once

#include <Poco/Types.h>

#include <functional>
#include <streambuf>
#include <string>
#include <vector>

namespace ZipTest {

// Little-endian numbers read from / appended to byte strings.
Poco::UInt32 u16(const std::string& bytes, std::size_t at);
Poco::UInt32 u32(const std::string& bytes, std::size_t at);
Poco::UInt64 u64(const std::string& bytes, std::size_t at);
std::string le16(Poco::UInt16 value);
std::string le32(Poco::UInt32 value);
std::string le64(Poco::UInt64 value);

Poco::UInt32 crc32Of(const std::string& bytes);

// The message of the Poco exception thrown by `action`, or "" without one.
std::string zipError(const std::function<void()>& action);

// Runs a shell command; returns its exit code and fills `output` with its
// standard output and error.
int run(const std::string& command, std::string* output = nullptr);

// Runs a Python script (written to `folder`) with the given arguments.
int runPython(const std::string& folder, const std::string& script, const std::string& arguments,
              std::string* output = nullptr);

// "unzip -t" on the archive; true when it reports no errors.
bool unzipTestPasses(const std::string& archive, std::string* output = nullptr);

// An output buffer that refuses to seek or tell, like a pipe.
class ForwardOnlyBuf : public std::streambuf {
public:
    std::string bytes;

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int_type overflow(int_type c) override;
};

} // namespace ZipTest

namespace ZipTest {

// One entry for the byte-level archive builder, whose fields go into the
// records exactly as given, so that odd and broken archives can be made.
struct RawEntry {
    std::string name;    // the name bytes as stored
    std::string data;    // the entry's bytes as stored in the archive
    Poco::UInt16 method = 0;
    Poco::UInt16 flags = 0;
    Poco::UInt32 crc = 0;
    Poco::UInt64 uncompressedSize = 0;
    Poco::UInt64 compressedSize = 0;
    bool offsetInZip64Field = false; // header holds 0xFFFFFFFF, field the offset
    Poco::UInt16 madeBy = 20;             // host in the upper byte (3: Unix)
    Poco::UInt32 externalAttributes = 0;  // Unix mode in the upper half on Unix
    std::string comment;

    // A stored entry with the right CRC and sizes.
    static RawEntry stored(const std::string& name, const std::string& content);
    // A deflated entry (raw deflate) with the right CRC and sizes.
    static RawEntry deflated(const std::string& name, const std::string& content);
};

enum class EndRecords {
    Plain,                // the 22-byte end record only
    Zip64,                // zip64 record and locator before it
    LocatorWithoutRecord  // a locator that points at no zip64 record
};

std::string buildArchive(const std::vector<RawEntry>& entries, EndRecords end = EndRecords::Plain,
                         const std::string& comment = "");

// Raw deflate data of the bytes, as zip stores it.
std::string rawDeflate(const std::string& bytes);

} // namespace ZipTest

namespace ZipTest {

// A seekable output on a file that leaves holes where whole blocks of
// zeros are written, so that archives of several GiB of zeros take no
// disk space. The file is cut to its written length when closed.
class SparseFileBuf : public std::streambuf {
public:
    explicit SparseFileBuf(const std::string& path);
    ~SparseFileBuf() override;
    bool close();

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int_type overflow(int_type c) override;
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

private:
    int fd;
    Poco::UInt64 position;
    Poco::UInt64 length;
};

} // namespace ZipTest
