#include "manager/ContentManager.h"

#include "files/Download.h"
#include "files/DownloadDataFileClaim.h"
#include "files/FileUtilities.h"
#include "files/XMLDoc.h"
#include "files/XMLNode.h"
#include "item/ContentItem.h"
#include "manager/ContentFileRefusedException.h"
#include "manager/PublicationHold.h"
#include "manager/Translations.h"
#include "manager/UserAction.h"
#include "net/URI.h"

#include <Poco/AutoPtr.h>
#include <Poco/DOM/DOMParser.h>
#include <Poco/DOM/Document.h>
#include <Poco/DOM/Element.h>
#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/FileStream.h>
#include <Poco/Format.h>
#include <Poco/Logger.h>
#include <Poco/Path.h>
#include <Poco/String.h>
#include <Poco/UTF8String.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <vector>

namespace Zida {

namespace {

const char* const DISC_POLICY_FOLDER = "LDC";
const char* const DISC_POLICY_FILE = "ldc.policy";
const char* const DISC_IMAGE_TYPE = "VORNDVD";
// A policy names a disc and one image file; anything larger is not one.
const std::streamsize MAX_POLICY_SIZE = 64 * 1024;

Poco::Logger& logger()
{
    return Poco::Logger::get("ContentManager");
}

std::string describe(const std::exception& e)
{
    const auto* poco = dynamic_cast<const Poco::Exception*>(&e);
    return poco ? poco->displayText() : std::string(e.what());
}

// What the user is told of an unfinished download whose data file was found
// damaged and deleted (the log keeps what exactly was wrong with it), and of
// what happens now: a queued item is fetched anew by the queue.
std::string damagedDownloadMessage(const std::string& name, bool queued)
{
    const char* const whatHappens = queued
        ? "Its file was deleted, and it is downloaded again from the start."
        : "Its file was deleted; the item is available in the cloud again, and starting its download fetches it anew.";
    return Poco::format(Translations::get("The unfinished download of \"%s\" was found damaged and cannot be "
                                          "continued."),
                        name)
        + " " + Translations::get(whatHappens);
}

// The full paths of the entries directly inside the folder that are plain
// files. Symbolic links are left out: a folder that the user or a medium
// fills must not lead the scan to files elsewhere. Empty when the folder is
// missing or cannot be listed.
std::vector<std::string> plainFilesIn(const std::string& folder)
{
    std::vector<std::string> files;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) {
        if (error != std::errc::no_such_file_or_directory)
            logger().warning("Cannot list %s: %s", folder, error.message());
        return files;
    }
    const std::filesystem::directory_iterator end;
    for (; entries != end; entries.increment(error)) {
        std::error_code statusError;
        if (entries->symlink_status(statusError).type() == std::filesystem::file_type::regular && !statusError)
            files.push_back(entries->path().string());
    }
    if (error)
        logger().warning("Listing of %s ended early: %s", folder, error.message());
    std::sort(files.begin(), files.end());
    return files;
}

// The folder and file names of a policy's image name ("\DVD\MOVIE.vorndvd")
// below the volume root; throws for a name that would lead off the volume.
std::string imagePathOnVolume(const std::string& root, std::string name)
{
    if (!name.empty() && name.front() == '\\')
        name.erase(0, 1);
    Poco::Path path(root);
    path.makeDirectory();
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find_first_of("\\/", start), name.size());
        const std::string part = name.substr(start, end - start);
        if (part == "." || part == "..")
            throw Poco::Exception("Invalid image file name", name);
        if (!part.empty())
            parts.push_back(part);
        start = end + 1;
    }
    if (parts.empty())
        throw Poco::Exception("Invalid image file name", name);
    for (std::size_t i = 0; i + 1 < parts.size(); ++i)
        path.pushDirectory(parts[i]);
    path.setFileName(parts.back());
    const std::string image = path.toString();

    // A link on the volume may still lead elsewhere.
    std::error_code imageError;
    std::error_code rootError;
    const std::filesystem::path realImage = std::filesystem::weakly_canonical(image, imageError);
    const std::filesystem::path realRoot = std::filesystem::canonical(root, rootError);
    if (!imageError && !rootError) {
        const auto mismatch = std::mismatch(realRoot.begin(), realRoot.end(), realImage.begin(), realImage.end());
        if (mismatch.first != realRoot.end())
            throw Poco::Exception("Invalid image file name", name);
    }
    return image;
}

// The parsed policy file; throws when it cannot be read as XML.
Poco::AutoPtr<Poco::XML::Document> readPolicy(const std::string& path)
{
    Poco::FileInputStream in(path, std::ios::in | std::ios::binary);
    std::string xml(static_cast<std::size_t>(MAX_POLICY_SIZE) + 1, '\0');
    in.read(&xml[0], MAX_POLICY_SIZE + 1);
    if (in.gcount() > MAX_POLICY_SIZE)
        throw Poco::DataFormatException("Disc policy too large", path);
    xml.resize(static_cast<std::size_t>(in.gcount()));
    Poco::XML::DOMParser parser;
    return parser.parseString(xml);
}

// The item is being downloaded into this file. Closing the content folder
// for a move put it back in the cloud, and a catalogue load brings it from
// there: left so, its details would offer to start the download that runs.
void attachDownload(ContentItem& item, const Poco::SharedPtr<Download>& download)
{
    item.setDownload(download);
    if (item.StorageStatus == ContentItem::CloudOnly)
        item.setStorageStatus(ContentItem::Downloading);
}

} // namespace

// --- folders -----------------------------------------------------------------

void ContentManager::closeContentPath()
{
    {
        // A download being set up in the folder is attached to its item by
        // the time the items are looked at below, or is not made at all.
        Poco::FastMutex::ScopedLock lock(_contentPathLock);
        _contentPathClosed = true;
    }
    std::vector<ContentItem*> withDownload;
    {
        Poco::RWLock::ScopedReadLock lock(_itemsLock);
        for (const auto& entry : _items) {
            if (entry.second->download)
                withDownload.push_back(entry.second);
        }
    }
    // Row writes take the database lock, which is never taken while the
    // item map's lock is held.
    for (ContentItem* item : withDownload) {
        Poco::SharedPtr<Download> download = item->download;
        item->setStorageStatus(ContentItem::CloudOnly);
        item->setDownload(nullptr);
        // A reader (a player that reads while it loads) may keep the download
        // going after the item let go: it would write on into the moved file
        // beside the download that the folder's next setting attaches, and
        // leave its table behind in the old folder.
        if (download)
            download->stop();
    }
}

bool ContentManager::whileContentPathOpen(const std::function<void()>& setUp)
{
    // What the set-up publishes waits until the lock is released: an
    // observer could need the thread that waits here to close the folder.
    PublicationHold hold;
    Poco::FastMutex::ScopedLock lock(_contentPathLock);
    if (_contentPathClosed)
        return false;
    setUp();
    return true;
}

void ContentManager::syncDownloadFiles()
{
    const std::string extension = "." + Download::CACHE_FILE_EXT;
    // Content paths of the data files deleted as damaged.
    std::set<std::string> damaged;
    for (const std::string& dataFile : plainFilesIn(contentPath())) {
        if (lowerCaseExtension(dataFile) != Download::CACHE_FILE_EXT)
            continue;
        // A second download object on a data file in use would write to it
        // from two threads. A cancelled download that no item holds any
        // longer, as one a player still reads, uses its file too until it
        // goes and deletes it: another one would go on from its chunk table
        // in a file about to go.
        if (DownloadDataFileClaim::isClaimed(dataFile))
            continue;
        const std::string content = dataFile.substr(0, dataFile.size() - extension.size());
        try {
            Poco::SharedPtr<Download> download(new Download(URI(), content, std::string()));
            if (ContentItem* item = findItemByID(download->getContentId()))
                attachDownload(*item, download);
        } catch (const std::exception& e) {
            logger().warning("Download data file %s deleted: %s", dataFile, describe(e));
            damaged.insert(content);
            try {
                Poco::File(dataFile).remove();
            } catch (const Poco::Exception&) {
                // Nothing more can be done about it.
            }
        }
    }

    std::vector<ContentItem*> stale;
    {
        Poco::RWLock::ScopedReadLock lock(_itemsLock);
        for (const auto& entry : _items) {
            if (entry.second->StorageStatus == ContentItem::Downloading && !entry.second->download)
                stale.push_back(entry.second);
        }
    }
    for (ContentItem* item : stale) {
        // Asked before the item goes back to the cloud, which forgets it.
        const auto found = damaged.find(item->localFileName());
        item->setStorageStatus(ContentItem::CloudOnly);
        if (found == damaged.end())
            continue;
        requestUserAction(UserAction::DamagedDownloadDeleted,
                          damagedDownloadMessage(item->Title, item->QueuePriority != ContentItem::NotQueued), *found);
        damaged.erase(found);
    }
    // Files of no item known here: the user learns of them by their names.
    for (const std::string& content : damaged)
        requestUserAction(UserAction::DamagedDownloadDeleted,
                          damagedDownloadMessage(Poco::Path(content).getFileName(), false), content);
}

void ContentManager::scanContentPath(const std::string& folder, bool skipArchives)
{
    for (const std::string& path : plainFilesIn(folder)) {
        const std::string extension = lowerCaseExtension(path);
        if (std::find(_scanFileExtensions.begin(), _scanFileExtensions.end(), extension) == _scanFileExtensions.end())
            continue;
        if (skipArchives && (extension == "zip" || extension == "exe"))
            continue;
        ContentItem* item = findItem(path);
        if (!item) {
            try {
                requestItemForURL(URI::forFile(path), std::string(), false, true);
            } catch (const std::exception& e) {
                logger().information("%s skipped: %s", path, describe(e));
            }
        } else if (item->StorageStatus == ContentItem::CloudOnly) {
            item->setStorageStatus(ContentItem::StoredLocally);
        }
    }
}

void ContentManager::scan()
{
    scanContentPath(contentPath(), false);
    for (const std::string& folder : _externalContentPaths)
        scanContentPath(folder, true);
}

// --- item requests -----------------------------------------------------------

ContentItem* ContentManager::requestItemForURL(const URI& uri, const std::string& contentId, bool noAdd, bool store)
{
    {
        Poco::RWLock::ScopedReadLock lock(_itemsLock);
        for (const auto& entry : _items) {
            const bool match = contentId.empty() ? entry.second->uri.load() == uri : entry.second->ContentId == contentId;
            if (match)
                return entry.second;
        }
    }

    std::unique_ptr<ContentItem> item;
    if (uri.getScheme() == "file") {
        const std::string extension = lowerCaseExtension(uri.getPath());
        if (std::find(_zipExtensions.begin(), _zipExtensions.end(), extension) != _zipExtensions.end()) {
            const ContentItem::ContentType type =
                extension == "vornvr" ? ContentItem::VRVideo : ContentItem::UndeterminedType;
            try {
                item = std::make_unique<ContentItem>(this, uri, type, true);
            } catch (const std::exception& e) {
                logger().information("%s is no readable content: %s", uri.getPath(), describe(e));
                return nullptr;
            }
            if (ContentItem* known = findItemByID(item->ContentId)) {
                if (known->StorageStatus == ContentItem::CloudOnly) {
                    // The file is the local copy of an item of the account.
                    known->setLocalFileName(uri.getPath());
                    known->setStorageStatus(ContentItem::StoredLocally);
                    notifyItemChange(known, ContentItemChange::Changed, std::string());
                    return known;
                }
            }
        } else if (extension == "exe") {
            item = std::make_unique<ContentItem>(this, uri, ContentItem::Executable, true);
        } else {
            item = std::make_unique<ContentItem>(this, uri, ContentItem::PlainMediaFile, true);
        }
    } else if (uri.getScheme() == "disc") {
        const std::string image = findDiscImage(uri.getHost());
        if (image.empty())
            return nullptr;
        item = std::make_unique<ContentItem>(this, URI::forFile(image), ContentItem::DVDVideo, true);
    } else {
        throw Poco::Exception("Invalid protocol");
    }

    // A content id that a sidecar names may already belong to another item;
    // entering the new item under it would push that item out of the map.
    if (findItemByID(item->ContentId))
        item->generateContentId(true);
    // With noAdd the caller takes the item over.
    ContentItem* created = item.release();
    if (!noAdd)
        addItem(created, store);
    created->markAccess();
    return created;
}

ContentItem* ContentManager::requestItemForFileName(const std::string& path, bool store)
{
    // A library file opened from outside, under another name than the one
    // the library keeps, must not become a second item beside its own.
    if (ContentItem* own = findItemOfFile(path))
        return own;
    // What cannot be played must not become an item, and the person who
    // named the file is told why.
    checkContentFile(path);
    ContentItem* item = requestItemForURL(URI::forFile(path), std::string(), false, store);
    if (!item)
        throw ContentFileRefusedException(Translations::get("the file is damaged or not content of its type"));
    return item;
}

std::string ContentManager::getIdFromFile(const std::string& path) const
{
    const std::string sidecar = ContentItem::metadataFilenameOf(path);
    std::error_code error;
    if (!std::filesystem::is_regular_file(sidecar, error))
        return std::string();
    try {
        return XMLDoc(sidecar, true).get("/metadata/ContentID");
    } catch (const std::exception& e) {
        logger().warning("Content id of %s not read: %s", path, describe(e));
        return std::string();
    }
}

std::string ContentManager::findDiscImage(const std::string& discId) const
{
    std::vector<std::string> volumes;
    getOpticalDriveRoots(volumes);
    for (const std::string& root : volumes) {
        const std::string policyPath =
            Poco::Path(root).makeDirectory().pushDirectory(DISC_POLICY_FOLDER).setFileName(DISC_POLICY_FILE).toString();
        std::error_code error;
        if (!std::filesystem::is_regular_file(policyPath, error))
            continue;
        Poco::AutoPtr<Poco::XML::Document> policy;
        try {
            policy = readPolicy(policyPath);
        } catch (const Poco::Exception& e) {
            logger().warning("Disc policy %s not read: %s", policyPath, e.displayText());
            continue;
        }
        const Poco::XML::Element* first = policy->documentElement();
        if (!first)
            continue;
        if (Poco::UTF8::icompare(getChildNodeValue(first, "discid", ""), discId) != 0)
            continue;
        const std::string imageName = getChildNodeValue(first, "imagefilename", "");
        if (getChildNodeValue(first, "imagetype", "") != DISC_IMAGE_TYPE)
            throw Poco::Exception("Invalid image format");
        return imagePathOnVolume(root, imageName);
    }
    return std::string();
}

} // namespace Zida
