#pragma once

#include <Poco/Types.h>

#include <streambuf>
#include <string>

namespace ZipTest {

// Little-endian numbers read from / appended to byte strings.
Poco::UInt32 u16(const std::string& bytes, std::size_t at);
Poco::UInt32 u32(const std::string& bytes, std::size_t at);
Poco::UInt64 u64(const std::string& bytes, std::size_t at);
std::string le16(Poco::UInt16 value);
std::string le32(Poco::UInt32 value);
std::string le64(Poco::UInt64 value);

Poco::UInt32 crc32Of(const std::string& bytes);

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
