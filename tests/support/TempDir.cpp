#include "support/TempDir.h"

#include <Poco/File.h>
#include <Poco/Path.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include <stdlib.h>

namespace VornTest {

namespace {

// A folder of its own, made at once: a name made from the process id, as
// Poco's temporary names are, can be that of a folder a killed test left
// behind, contents and all, once the id comes round again.
std::string makeFreshFolder(const std::string& below)
{
    std::string path = Poco::Path(below).makeDirectory().toString() + "vorntest-XXXXXX";
    if (::mkdtemp(path.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder in " + below);
    return path;
}

} // namespace

TempDir::TempDir()
    : root(makeFreshFolder(Poco::Path::temp()))
{
}

TempDir::TempDir(const std::string& below)
    : root(makeFreshFolder(below))
{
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

unsigned fileMode(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return 0;
    return status.st_mode & 0777;
}

} // namespace VornTest
