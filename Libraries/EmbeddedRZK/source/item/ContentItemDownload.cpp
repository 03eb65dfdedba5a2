/*
 * Runs the download side of a content item: it asks the service for an address, creates or reuses
 * the item's Download, starts it, and turns the download's events into item state, change notices
 * and reports to the service. After startDownload the two event handlers drive the item, and the
 * answer to a speed report can lead back into startDownload for a new address. The handlers may
 * replace or detach the download, so methods take a local reference before they use it.
 */
#include "item/ContentItem.h"

#include "files/FileUtilities.h"
#include "manager/ContentManager.h"
#include "net/ContentHelperSOAP.h"
#include "net/DeviceDescription.h"
#include "net/NetworkSettings.h"

#include <Poco/Delegate.h>
#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/JSON/Object.h>
#include <Poco/Path.h>

#include <memory>

namespace Zida {

namespace {

// Speed reports to the service are at least this far apart.
const Poco::Timestamp::TimeDiff SPEED_REPORT_INTERVAL = 120 * Poco::Timestamp::resolution();

// A failure with this error text is treated as a cancel: it is neither reported to the service nor
// passed on as an error.
const char* const CANCELED = "Canceled";

const char* downloadFileExtension(ContentItem::ContentType type)
{
    switch (type) {
    case ContentItem::VideoArchive:
        return "vornmobile";
    case ContentItem::AudioCollection:
        return "vornaudio";
    case ContentItem::Package:
        return "vornpackage";
    case ContentItem::DVDVideo:
        return "vorndvd";
    case ContentItem::SoftwareArchive:
        return "zip";
    case ContentItem::EBook:
        return "epub";
    case ContentItem::VRVideo:
        return "vornvr";
    default:
        return "";
    }
}

// A title that cleans to nothing or to dots only would name the content
// folder itself or its parent; such an item is named by its content id.
std::string downloadFileBaseName(const ContentItem& item)
{
    const std::string name = buildFileNameFromStr(item.Title);
    if (name.find_first_not_of('.') == std::string::npos)
        return buildFileNameFromStr(item.ContentId);
    return name;
}

// Throws rather than returning null, so callers use the result unchecked.
std::unique_ptr<ContentHelperSOAP> signedInClient(const ContentManager& manager)
{
    std::unique_ptr<ContentHelperSOAP> client(manager.createContentHelper(ContentManager::LoginRequired));
    if (!client)
        throw Poco::NullPointerException("No signed-in service client");
    return client;
}

} // namespace

// Executable and SoftwareArchive share one upload type, so the way there and back can change the
// type: an Executable returns as SoftwareArchive.
const std::string& ContentItem::contentTypeToLocalUploadType(ContentType type)
{
    switch (type) {
    case VideoArchive:
        return ContentHelperSOAP::lutMobileMovie;
    case DVDVideo:
        return ContentHelperSOAP::lutMovie;
    case AudioCollection:
        return ContentHelperSOAP::lutAudioCollection;
    case Package:
        return ContentHelperSOAP::lutVornPackage;
    case SoftwareArchive:
    case Executable:
        return ContentHelperSOAP::lutSoftware;
    case EBook:
        return ContentHelperSOAP::lutEPub;
    case VRVideo:
        return ContentHelperSOAP::lutMovieVR;
    default:
        return ContentHelperSOAP::lutUnknown;
    }
}

ContentItem::ContentType ContentItem::localUploadTypeToContentType(const std::string& uploadType)
{
    if (uploadType == ContentHelperSOAP::lutMobileMovie || uploadType == ContentHelperSOAP::lutMovieHD)
        return VideoArchive;
    if (uploadType == ContentHelperSOAP::lutMovie)
        return DVDVideo;
    if (uploadType == ContentHelperSOAP::lutAudioCollection)
        return AudioCollection;
    if (uploadType == ContentHelperSOAP::lutVornPackage)
        return Package;
    if (uploadType == ContentHelperSOAP::lutSoftware)
        return SoftwareArchive;
    if (uploadType == ContentHelperSOAP::lutEPub)
        return EBook;
    if (uploadType == ContentHelperSOAP::lutMovieVR)
        return VRVideo;
    return UndeterminedType;
}

// The old download is unfollowed before it is replaced, so its events no longer reach the item.
// The new one's present status is handled by a direct call, because the event tells only of later
// changes; attaching a finished download therefore runs the finished branch. Null just detaches.
void ContentItem::setDownload(const Poco::SharedPtr<Download>& newDownload)
{
    unfollowDownload();
    Poco::SharedPtr<Download> attached = newDownload;
    download = attached;
    if (!attached)
        return;
    onDownloadStatusChanged(attached->getStatus());
    followingDownload = true;
    follow(*attached);
}

// The exchange lets just one caller take the delegates off, however often this is called. The
// download is returned whether it was followed or not, to be handed to refollowDownload later.
Poco::SharedPtr<Download> ContentItem::unfollowDownload()
{
    Poco::SharedPtr<Download> current = download;
    if (current && followingDownload.exchange(false))
        unfollow(*current);
    return current;
}

// Does nothing if another download was attached in the meantime or the delegates are on already,
// since a second registration would handle each event twice.
void ContentItem::refollowDownload(const Poco::SharedPtr<Download>& unfollowed)
{
    Poco::SharedPtr<Download> current = download;
    if (current && current == unfollowed && !followingDownload.exchange(true))
        follow(*current);
}

void ContentItem::follow(Download& events)
{
    events.statusChanged += Poco::delegate(this, &ContentItem::onDownloadStatusChanged);
    events.progressChanged += Poco::delegate(this, &ContentItem::onDownloadProgressChanged);
}

void ContentItem::unfollow(Download& events)
{
    // Taking a delegate off waits for its handler if that runs meanwhile.
    events.statusChanged -= Poco::delegate(this, &ContentItem::onDownloadStatusChanged);
    events.progressChanged -= Poco::delegate(this, &ContentItem::onDownloadProgressChanged);
}

// Besides returning the address, replaces Type with the one the service names and keeps its info
// object for later reports. An upload type without a match here leaves the item with
// UndeterminedType.
std::string ContentItem::getDownloadURLAndContentType()
{
    const std::unique_ptr<ContentHelperSOAP> client = signedInClient(*manager);
    const int screenSize = static_cast<int>(NetworkSettings::defaultSettings().screenSize) * 10;
    std::string fileType;
    Poco::JSON::Object::Ptr info;
    const std::string url = client->GetDownload(static_cast<unsigned long>(ProjectId),
        contentTypeToLocalUploadType(Type), screenSize, "Play", fileType, info);
    downloadInfo = info;
    Type = localUploadTypeToContentType(fileType);
    return url;
}

void ContentItem::startDownload()
{
    if (StorageStatus == StoredLocally)
        return;
    Poco::SharedPtr<Download> running = download;
    if (running && running->getStatus() == Download::STATUS_DOWNLOADING)
        return;
    if (ProjectId != 0) {
        // Fetched before the file name is built below, because the answer can change Type and with
        // it the extension.
        const URI address(getDownloadURLAndContentType());
        // The content folder may have closed for a move while the service
        // answered: a download set up in it now would make its files in the
        // folder being emptied. The queue starts the item again once the
        // folder is set.
        const bool folderOpen = manager->whileContentPathOpen([&] {
            // A download that is attached but not running is reused: it keeps its path and just
            // gets the new address.
            if (running) {
                running->setURL(address);
                return;
            }
            Poco::File(manager->contentPath()).createDirectories();
            Poco::Path path(manager->contentPath(), downloadFileBaseName(*this) + "." + downloadFileExtension(Type));
            Poco::SharedPtr<Download> fresh = new Download(address, path.toString(), ContentId);
            fresh->setClock(manager->clock());
            setDownload(fresh);
            setLocalFileName(fresh->getPath());
            setStorageStatus(Downloading);
        });
        if (!folderOpen)
            return;
    }
    // Keep our own reference: the status delegates may detach the download.
    Poco::SharedPtr<Download> current = download;
    if (!current)
        throw Poco::NullPointerException("Item has no download", ContentId);
    // While this flag is set, the failed branch of onDownloadStatusChanged sends a plain state
    // change, because the error is thrown from here and would otherwise be announced twice. It has
    // to be cleared on the exception path too.
    startingDownload = true;
    try {
        current->init();
    } catch (...) {
        startingDownload = false;
        throw;
    }
    startingDownload = false;
    if (current->getStatus() != Download::STATUS_FAILED) {
        current->resume();
        markAccess();
        if (StorageStatus == StoredLocally)
            manager->checkDownloadQueue(nullptr, false);
        return;
    }
    // Copied before the cancel below, so the thrown error keeps its cause whatever the cancel
    // leaves in the download.
    const std::string text = current->getErrorText();
    const int code = current->getErrorCode();
    const bool storage = current->isStorageError();
    // With nothing loaded there is nothing to resume, so the download is dropped and a service
    // item goes back to CloudOnly. With some bytes loaded it stays attached for the next
    // startDownload.
    if (current->getLoadedSize() == 0) {
        current->cancel();
        setDownload(nullptr);
        if (ProjectId != 0)
            setStorageStatus(CloudOnly);
        notifyChange(ContentItemChange::DownloadStateChanged, std::string());
    }
    // FileException derives from Exception, so a caller that tells disk errors apart has to catch
    // it first.
    if (storage)
        throw Poco::FileException(text, code);
    throw Poco::Exception(text, code);
}

void ContentItem::onDownloadStatusChanged(const Download::Status& status)
{
    Poco::SharedPtr<Download> current = download;
    switch (status) {
    case Download::STATUS_INITIALIZING:
    case Download::STATUS_DOWNLOADING:
        notifyChange(ContentItemChange::DownloadStarted, std::string());
        // Each start opens a new reporting period: stopped speed reports may go out again, the
        // first one after a full interval.
        progressPending = false;
        lastProgressTime = Poco::Timestamp().epochMicroseconds();
        break;
    case Download::STATUS_PAUSED: {
        // A pause with an error text is an interruption and is passed on as an error; one without
        // is an ordinary pause.
        const std::string text = current ? current->getErrorText() : std::string();
        if (!text.empty())
            manager->notifyItemChange(this, ContentItemChange::DownloadError, text, current->isStorageError());
        else
            notifyChange(ContentItemChange::DownloadStateChanged, std::string());
        break;
    }
    case Download::STATUS_FINISHED:
        // Priority and storage status are set before the check for an initialising manager, so an
        // item restored at start is marked as stored without a queue check, file scan or report.
        setQueuePriority(NotQueued);
        setStorageStatus(StoredLocally);
        if (manager->status() == ContentManager::Initialising)
            break;
        // The queue learns of the end first: neither the scan of the file
        // nor a service slow to answer the report may keep the queue
        // "downloading", which the quit asks about, once the download ended.
        manager->checkDownloadQueue(nullptr, false);
        try {
            refreshFileInformation();
        } catch (...) {
            // The scan only refines the item; a finished download stays finished.
        }
        notifyChange(ContentItemChange::DownloadStateChanged, std::string());
        reportDownloadStatus(ContentHelperSOAP::ReportStatusComplete);
        break;
    case Download::STATUS_FAILED: {
        const std::string text = current ? current->getErrorText() : std::string();
        // A failure is reported when the data size is known, there is an error text and it was no
        // cancel; otherwise listeners just learn of the new state.
        if (current && current->dataSize() != 0 && !text.empty() && text != CANCELED) {
            reportDownloadStatus(ContentHelperSOAP::ReportStatusFailed);
            if (startingDownload)
                notifyChange(ContentItemChange::DownloadStateChanged, std::string());
            else
                manager->notifyItemChange(this, ContentItemChange::DownloadError, text, current->isStorageError());
        } else {
            notifyChange(ContentItemChange::DownloadStateChanged, std::string());
        }
        break;
    }
    default:
        break;
    }
}

void ContentItem::onDownloadProgressChanged(const int&)
{
    notifyChange(ContentItemChange::DownloadProgress, std::string());
    if (ProjectId == 0 || progressPending)
        return;
    // Timestamps count microseconds, so the interval of 120 * 1,000,000 is two minutes, measured
    // from the last start or the last report that was answered with a request.
    if (!Poco::Timestamp(lastProgressTime).isElapsed(SPEED_REPORT_INTERVAL))
        return;
    // Stays set when the report fails or is answered with zero, so no further speed report goes
    // out until the status turns to initialising or downloading again.
    progressPending = true;
    if (!reportDownloadStatus(ContentHelperSOAP::ReportStatusSpeed))
        return;
    progressPending = false;
    lastProgressTime = Poco::Timestamp().epochMicroseconds();
    // The service asks for a fresh address: fetch it and go on with it.
    if (Poco::SharedPtr<Download> current = download)
        current->suspend(false);
    // The suspend above comes first because startDownload returns at once for a download still in
    // STATUS_DOWNLOADING.
    startDownload();
}

// A report must not disturb the download, so an exception ends as false, the same result as an
// answer of zero. True matters to speed reports, where it asks for a new address.
bool ContentItem::reportDownloadStatus(const std::string& status) const
{
    if (ProjectId == 0)
        return false;
    try {
        Poco::SharedPtr<Download> current = download;
        if (!current)
            throw Poco::NullPointerException("Item has no download", ContentId);
        const std::unique_ptr<ContentHelperSOAP> client = signedInClient(*manager);
        const DeviceDescription device = DeviceDescription::current();
        Poco::JSON::Object::Ptr info = downloadInfo;
        const int answer = client->Report(static_cast<unsigned long>(ProjectId), contentTypeToLocalUploadType(Type),
            static_cast<unsigned int>(current->dataSize()), device.machineName, device.guid, status,
            static_cast<unsigned int>(current->getSpeed()), current->getURI().toString(), info);
        downloadInfo = info;
        return answer != 0;
    } catch (...) {
        return false;
    }
}

// Unlike reportDownloadStatus, lets a missing sign-in or a failed call reach the caller as an
// exception.
std::string ContentItem::getCastPlaybackToken() const
{
    const std::unique_ptr<ContentHelperSOAP> client = signedInClient(*manager);
    return client->GetCastToken(static_cast<unsigned long>(ProjectId), static_cast<unsigned long>(manager->deviceId()));
}

} // namespace Zida
