/*
 * Builds zip archives in memory for the export tests, runs an export to its end and lists what it
 * left on disk. zipOf() output can go through withUnixModes(), which patches the bytes in place,
 * before a test stores it as an item's file. run() waits for the active result and turns its
 * failure into an exception, which exportError() reduces to its message.
 */
#include "ExportFixture.h"

#include "files/ZipCreator.h"
#include "support/TempDir.h"

#include <Poco/DirectoryIterator.h>
#include <Poco/File.h>
#include <Poco/Path.h>

#include <algorithm>
#include <stdexcept>
#include <sstream>

#include <sys/stat.h>

namespace PrepTest {

std::string zipOf(const ZipEntries& entries, Zida::ZipArchiveFile::CompressionMethod method)
{
    std::ostringstream out;
    {
        Zida::ZipCreator zip(out, true);
        for (const auto& [name, content] : entries) {
            zip.addEntry(name, content.size(), method);
            zip << content;
        }
        zip.close();
    }
    return out.str();
}

std::string withUnixModes(std::string archive, const std::vector<Poco::UInt32>& modes)
{
    // Marks the start of a central-directory entry; names and contents in the archive must not
    // contain these four bytes.
    const std::string centralHeader("PK\x01\x02", 4);
    std::size_t at = archive.find(centralHeader);
    for (const Poco::UInt32 mode : modes) {
        if (at == std::string::npos)
            throw std::invalid_argument("fewer entries than modes");
        archive[at + 5] = 3; // made on Unix
        // The mode goes low byte first into the upper half of the external attributes: 0100755 is
        // 0x81ED, stored as ED 81.
        for (int i = 0; i < 2; ++i)
            archive[at + 40 + i] = static_cast<char>((mode >> (8 * i)) & 0xFF);
        at = archive.find(centralHeader, at + 1);
    }
    return archive;
}

Poco::UInt32 permissionsOf(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        throw std::runtime_error("cannot stat " + path);
    return status.st_mode & 07777;
}

void Export::run(Zida::ContentExportHelper& helper)
{
    Poco::ActiveResult<void> result = helper.exportContent(exportFolder());
    result.wait();
    if (result.failed())
        result.exception()->rethrow();
}

std::string Export::exportError(Zida::ContentExportHelper& helper)
{
    try {
        run(helper);
    } catch (const Poco::Exception& error) {
        return error.message();
    }
    return std::string();
}

namespace {

void collect(const std::string& root, const std::string& relative, std::vector<std::string>& found)
{
    for (Poco::DirectoryIterator it(root + relative), end; it != end; ++it) {
        const std::string name = relative.empty() ? it.name() : relative + "/" + it.name();
        // Links are not followed as folders, so a link can't lead the listing elsewhere or into a
        // loop.
        if (it->isDirectory() && !it->isLink())
            collect(root, name, found);
        else
            found.push_back(name + "=" + VornTest::readFile(it->path()));
    }
}

} // namespace

std::vector<std::string> Export::filesIn(const std::string& folder) const
{
    std::vector<std::string> found;
    // A folder that doesn't exist gives an empty list, the same as an empty one.
    if (Poco::File(folder).exists())
        collect(Poco::Path(folder).makeDirectory().toString(), "", found);
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace PrepTest
