#include "ExportFixture.h"

#include "files/ZipCreator.h"
#include "support/TempDir.h"

#include <Poco/DirectoryIterator.h>
#include <Poco/File.h>
#include <Poco/Path.h>

#include <algorithm>
#include <sstream>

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
    if (Poco::File(folder).exists())
        collect(Poco::Path(folder).makeDirectory().toString(), "", found);
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace PrepTest
