/*
 * Walks the meta files of one folder and turns the location each one names into a full path below
 * a root. The constructor takes the listing through scanContentPath(); getNextMetaFile() then
 * moves nextMetaFile along that list, loads a file and checks its location, first as text in
 * resolveBelow() and, without a base path, also on disk in existsBelowRootOnDisk(). Both checks
 * split paths into segments and compare those, so a sibling folder whose name merely starts like
 * the root does not pass.
 */
#include "files/ProtectedMediaHelper.h"

#include "files/VornMetaFile.h"
#include "manager/ContentManager.h"

#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Logger.h>
#include <Poco/Path.h>
#include <Poco/String.h>

#include <filesystem>

namespace Zida {

const std::string ProtectedMediaHelper::META_FILE_EXTENSION = "vrxi";
const std::string ProtectedMediaHelper::DIGITAL_COPY_CODE = "DigitalCopyCode";

namespace {

// The segments of an absolute path with "." and ".." resolved; false when
// ".." climbs above "/".
bool normalisedSegments(const std::string& path, std::vector<std::string>& segments)
{
    // "/a/./b/../c" gives a, c, while "/a/../.." returns false at the second "..". After false,
    // segments holds a partial result.
    segments.clear();
    std::size_t start = 0;
    while (start <= path.size()) {
        // min() turns npos into the path's length, so the last segment ends there and start then
        // passes the end, which stops the loop.
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string segment = path.substr(start, end - start);
        if (segment == "..") {
            if (segments.empty())
                return false;
            segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        start = end + 1;
    }
    return true;
}

std::string joinSegments(const std::vector<std::string>& segments)
{
    std::string path;
    for (const std::string& segment : segments)
        path += "/" + segment;
    return path.empty() ? "/" : path;
}

// The root itself does not count as below. The size test comes first because std::equal reads as
// many segments from path as root has.
bool isBelow(const std::vector<std::string>& root, const std::vector<std::string>& path)
{
    return path.size() > root.size() && std::equal(root.begin(), root.end(), path.begin());
}

Poco::Logger& logger()
{
    return Poco::Logger::get("ProtectedMediaHelper");
}

} // namespace

ProtectedMediaHelper::ProtectedMediaHelper(ContentManager* contentManager, const std::string& contentPath,
    const std::string& basePath, DiscActivation activateDisc)
    : contentManager(contentManager)
    , contentPath(contentPath)
    , basePath(basePath)
    , activateDisc(std::move(activateDisc))
{
    // The parameter of the same name has been moved from, so the member is tested through this->.
    // The fallback keeps the raw contentManager pointer, which must stay valid for later scans
    // too.
    if (!this->activateDisc && contentManager)
        this->activateDisc = [contentManager](const std::string& path) { contentManager->activateDiscCategory(path); };
    scanContentPath();
}

void ProtectedMediaHelper::scanContentPath()
{
    metaFiles.clear();
    std::vector<std::string> names;
    try {
        Poco::File(contentPath).list(names);
    } catch (const Poco::FileException&) {
        names.clear();
    }
    const Poco::Path folder = Poco::Path(contentPath).makeDirectory();
    for (const std::string& name : names) {
        const std::size_t dot = name.rfind('.');
        if (dot != std::string::npos && Poco::icompare(name.substr(dot + 1), META_FILE_EXTENSION) == 0)
            metaFiles.push_back(Poco::Path(folder, name).toString());
    }
    // An index into the previous list means nothing for the new one, so handing out starts again
    // at the front.
    nextMetaFile = 0;
    if (!metaFiles.empty() && activateDisc)
        activateDisc(basePath.empty() ? contentPath : basePath);
}

// Works on text alone, without looking at the disk. With root "/media/disc", "a/../b" gives
// "/media/disc/b", while "../b" becomes "/media/b" and is refused. A location starting with "/" is
// not appended to the root but must already lie below it.
std::string ProtectedMediaHelper::resolveBelow(const std::string& root, const std::string& location)
{
    const std::string absoluteRoot = Poco::Path(root).makeAbsolute().toString();
    std::vector<std::string> rootSegments;
    std::vector<std::string> segments;
    if (!normalisedSegments(absoluteRoot, rootSegments))
        return std::string();
    const std::string target = !location.empty() && location.front() == '/' ? location : absoluteRoot + "/" + location;
    if (!normalisedSegments(target, segments) || !isBelow(rootSegments, segments))
        return std::string();
    return joinSegments(segments);
}

bool ProtectedMediaHelper::existsBelowRootOnDisk(const std::string& root, const std::string& path) const
{
    std::error_code error;
    // The root is resolved as well, since it may itself be reached through a link and would then
    // not match the resolved path. canonical() reports an error for a path that does not exist,
    // which covers the missing file.
    const std::filesystem::path realRoot = std::filesystem::canonical(root, error);
    if (error)
        return false;
    const std::filesystem::path realPath = std::filesystem::canonical(path, error);
    if (error)
        return false;
    std::vector<std::string> rootSegments;
    std::vector<std::string> segments;
    return normalisedSegments(realRoot.string(), rootSegments) && normalisedSegments(realPath.string(), segments)
        && isBelow(rootSegments, segments);
}

std::string ProtectedMediaHelper::getNextMetaFile(VornMetaFile& metaFile)
{
    const std::string& root = basePath.empty() ? contentPath : basePath;
    while (nextMetaFile < metaFiles.size()) {
        const std::string& location = metaFiles[nextMetaFile];
        metaFile.loadUrl(location);
        // Moves on only after a successful load: when loadUrl() throws, the next call starts with
        // the same file again.
        ++nextMetaFile;

        const std::string& contentLocation = metaFile.get(VornMetaFile::VORN_DOWNLOAD_URL);
        const std::string resolved = resolveBelow(root, contentLocation);
        if (resolved.empty()) {
            logger().warning("%s names %s outside %s; skipped", location, contentLocation, root);
            continue;
        }
        // With a base path the result is checked as text only, so the returned file need not
        // exist.
        if (basePath.empty() && !existsBelowRootOnDisk(root, resolved))
            continue;
        if (metaFile.has(DIGITAL_COPY_CODE))
            digitalCopyCode = metaFile.get(DIGITAL_COPY_CODE);
        return resolved;
    }
    return std::string();
}

} // namespace Zida
