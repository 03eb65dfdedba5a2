#include "ZipTestTools.h"

#include <Poco/Checksum.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <sys/wait.h>

namespace ZipTest {

namespace {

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

int run(const std::string& command, std::string* output)
{
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        throw std::runtime_error("cannot run " + command);
    std::array<char, 4096> block;
    std::string text;
    std::size_t n;
    while ((n = fread(block.data(), 1, block.size(), pipe)) > 0)
        text.append(block.data(), n);
    const int status = pclose(pipe);
    if (output)
        *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int runPython(const std::string& folder, const std::string& script, const std::string& arguments,
              std::string* output)
{
    const std::string path = folder + "/script.py";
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

ForwardOnlyBuf::int_type ForwardOnlyBuf::overflow(int_type c)
{
    if (!traits_type::eq_int_type(c, traits_type::eof()))
        bytes.push_back(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
}

} // namespace ZipTest
