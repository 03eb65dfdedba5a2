#include "support/TempDir.h"

#include <Poco/File.h>
#include <Poco/Path.h>
#include <Poco/TemporaryFile.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace VornTest {

TempDir::TempDir()
    : root(Poco::TemporaryFile::tempName(Poco::Path::temp()))
{
    Poco::File(root).createDirectories();
}

TempDir::~TempDir()
{
    try {
        Poco::File(root).remove(true);
    } catch (...) {
        // A test that left a file busy must not turn into a crash here.
    }
}

std::string TempDir::file(const std::string& name) const
{
    return root + "/" + name;
}

std::string TempDir::write(const std::string& name, const std::string& bytes) const
{
    const std::string path = file(name);
    Poco::File(Poco::Path(path).parent()).createDirectories();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
    return path;
}

std::string fixturePath(const std::string& relative)
{
    return std::string(VORN_FIXTURES_DIR) + "/" + relative;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace VornTest
