/*
 * Carries one item from a request to the point where it can be played, downloaded, burned or
 * exported, on the job's own thread. run calls prepareItem, which tries the remote path for
 * streaming or cast and otherwise loads the item locally. Each step goes through setStatus, where
 * the thread can halt and where a cancel becomes an exception that run turns into a final status.
 * Other threads steer the job through resumeEvent and the cancelRequested and finishing flags. The
 * object also times the use of the item and picks the next chapter to play.
 */
#include "files/ContentItemData.h"

#include "files/ContentExportHelper.h"
#include "files/Download.h"
#include "item/ContentTypeUnsupportedException.h"
#include "manager/ContentManager.h"
#include "manager/Preferences.h"
#include "manager/UserData.h"
#include "manager/ContentSoftwareUpdateRequiredException.h"
#include "net/ContentHelperSOAP.h"
#include "net/NetworkSettings.h"
#include "net/StreamingMediaInfo.h"
#include "net/WebCache.h"

#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Net/NetException.h>
#include <Poco/Path.h>
#include <Poco/String.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>

namespace Zida {

namespace {

const std::string GLOBAL_PLAY_SHUFFLE = "__global/playShuffle";
const std::string GLOBAL_PLAY_REPEAT = "__global/playRepeat";
const std::string USAGE_LENGTH = "UsageLength";
constexpr long HALT_POLL_MILLISECONDS = 100;
constexpr long SPEED_POLL_MILLISECONDS = 250;

// The run is over with these statuses, so setStatus neither halts nor throws for them.
bool isFinal(ContentItemData::Status status)
{
    return status == ContentItemData::StatusNotAccessible || status == ContentItemData::StatusNetworkError
        || status == ContentItemData::StatusCancelled;
}

// Stored locally or on removable media.
bool isComplete(const ContentItem& item)
{
    return item.StorageStatus == ContentItem::StoredLocally || item.StorageStatus == ContentItem::RemovableMedia;
}

bool mobileDownloadRefused()
{
    const NetworkSettings& network = NetworkSettings::defaultSettings();
    return network.networkType == NetworkSettings::Mobile && !network.allowMobileDownloads;
}

// The transfer rate in KiB/s below which playing while loading would stall.
int playableTransferRate(ContentItem::ContentType type)
{
    switch (type) {
    case ContentItem::VideoArchive:
        return 750;
    case ContentItem::AudioCollection:
    case ContentItem::EBook:
        return 50;
    default:
        return 300;
    }
}

// Whether the item's missing bytes can still arrive: a reader of a download
// that nobody resumes would wait for ever.
bool dataCanArrive(const ContentItem& item, ContentManager::QueueStatus queue)
{
    // In any other queue state the data is taken to be on its way; only the two paused states need
    // a look at the item's own download.
    if (queue != ContentManager::QueuePausedByUser && queue != ContentManager::QueuePausedByNetwork)
        return true;
    // The local shared pointer keeps the download alive while its status is read.
    const Poco::SharedPtr<Download> download = item.download;
    if (download) {
        const Download::Status status = download->getStatus();
        if (status == Download::STATUS_DOWNLOADING || status == Download::STATUS_VERIFYING
            || status == Download::STATUS_FINISHED)
            return true;
    }
    return isComplete(item);
}

} // namespace

ContentItemData::ContentItemData(ContentItem* item, AccessType accessType)
    : item(item)
    , accessType(accessType)
{
    // Marks the item as held by this job until the destructor's last step takes the count back.
    ++item->actionsHolding;
}

Poco::SharedPtr<ContentItemData> ContentItemData::createInstance(ContentItem* item, AccessType accessType)
{
    return new ContentItemData(item, accessType);
}

ContentItemData::~ContentItemData()
{
    // Leaving UsageInUse adds the stretch still running to usageTime, so this has to come before
    // addUsageLength writes the total.
    setUsageState(UsageNotStarted);
    try {
        addUsageLength();
    } catch (const Poco::Exception&) {
        // the usage count is not worth failing the end of an action for
    }
    // The flag is set before the event, so a thread released here finds it and does not halt
    // again. The join comes before the clean-up below because the job still uses the item until it
    // ends.
    finishing = true;
    resumeEvent.set();
    thread.join();
    // Loading on for playing only ends with the playback; a queued item
    // goes on loading.
    Poco::SharedPtr<Download> download = item->download;
    if (!isComplete(*item) && download && item->QueuePriority == ContentItem::NotQueued) {
        download->suspend(true);
        item->manager->checkDownloadQueue(nullptr, false);
    }
    item->manager->userData()->syncAsync();
    --item->actionsHolding;
}

void ContentItemData::addUsageLength()
{
    if (item->manager->preferences()->readInt("DisableUsageData") != 0)
        return;
    // usageTime is in microseconds and resolution() is one million, so 90,500,000 adds 90 seconds;
    // the fraction is dropped.
    const int seconds = static_cast<int>(usageTime / Poco::Timestamp::resolution());
    item->writeUserDataInt(USAGE_LENGTH, item->readUserDataInt(USAGE_LENGTH) + seconds);
}

void ContentItemData::prepare()
{
    // A pausePrepare before this run may have left the event reset, and the first status would
    // then halt the new thread.
    resumeEvent.set();
    thread.start(*this);
}

void ContentItemData::pausePrepare()
{
    resumeEvent.reset();
}

void ContentItemData::resumePrepare()
{
    resumeEvent.set();
}

void ContentItemData::cancelPrepare()
{
    // The flag comes before the event, so a thread woken from a halt already sees the cancel and
    // throws.
    cancelRequested = true;
    resumeEvent.set();
}

void ContentItemData::addAutoPauseStatus(Status value)
{
    autoPauseStatuses.insert(value);
}

void ContentItemData::setStatus(Status value)
{
    status = value;
    // A new status starts without a percentage; checkConnectionSpeed sets one while it waits.
    progress = -1;
    if (isFinal(value)) {
        statusChanged.notify(this, value);
        return;
    }
    if (autoPauseStatuses.count(value) && !finishing) {
        // The event is reset before the status is reported. A handler that calls resumePrepare at
        // once is therefore not undone, and the wait below finds the event set.
        resumeEvent.reset();
        // A cancel that came before this status must not be waited out.
        if (cancelRequested)
            resumeEvent.set();
    }
    statusChanged.notify(this, value);
    // A halt that began as the destructor released the thread must not
    // outlast it.
    while (!resumeEvent.tryWait(HALT_POLL_MILLISECONDS) && !finishing) {
    }
    // Tested after the wait, so a cancel sent during a halt takes effect here, as does one that
    // came between two statuses.
    if (cancelRequested)
        throw Poco::Exception("Canceled");
}

// Ends a run from within run's handlers. It does not wait on the event or throw for a cancel,
// since nothing further out would turn that into a status.
void ContentItemData::publishFinal(Status value)
{
    status = value;
    progress = -1;
    statusChanged.notify(this, value);
}

void ContentItemData::run()
{
    try {
        prepareItem();
    } catch (const Poco::Net::NetException& error) {
        errorText = error.displayText();
        publishFinal(StatusNetworkError);
    } catch (const Poco::Exception& error) {
        // A cancel and a real failure arrive as the same exception class, so the flag tells them
        // apart. Only the failure leaves an error text.
        if (cancelRequested) {
            publishFinal(StatusCancelled);
        } else {
            errorText = error.message();
            publishFinal(StatusNotAccessible);
        }
    } catch (...) {
        publishFinal(StatusNotAccessible);
    }
}

void ContentItemData::prepareItem()
{
    const ContentItem::ContentType type = item->Type;
    // Only these three types can take the remote path. When prepareRemote returns false, the item
    // goes on to the local one.
    const bool remoteType = type == ContentItem::VideoArchive || type == ContentItem::AudioCollection
        || type == ContentItem::DVDVideo;
    if ((remoteMode != 0 || !streamedContentTypes.empty()) && remoteType && prepareRemote())
        return;
    prepareLocal();
}

bool ContentItemData::prepareRemote()
{
    setStatus(StatusPreparing);
    item->markAccess();
    if (item->StorageStatus == ContentItem::CloudOnly)
        item->getDownloadURLAndContentType(); // corrects the content type; the address is not needed
    // Without a set mode the item's type decides. It is looked at only here because the call above
    // may have corrected it. A type that is not in the streamed set goes back to prepareItem with
    // false; otherwise the mode becomes 3, streaming.
    if (remoteMode == 0) {
        if (!streamedContentTypes.count(item->Type))
            return false;
        remoteMode = 3;
    }

    std::string answerFile;
    std::string token;
    const std::string localFile = item->localFileName();
    // For an action other than a download, a local file that exists serves as the answer file. No
    // playback token is fetched then, and token stays empty.
    if (accessType != AccessDownload && remoteMode == 3 && !localFile.empty() && Poco::File(localFile).exists()) {
        answerFile = localFile;
    } else {
        // Only streaming keeps an answer; a cast stores nothing.
        const bool keepAnswer = accessType == AccessDownload && remoteMode == 3;
        if (keepAnswer)
            answerFile = StreamingMediaInfo::answerFilePath(item->manager->contentPath(), item->ContentId);
        token = item->getCastPlaybackToken();
        // The answer file becomes the item's local file, which is where the branch above looks for
        // it when the item is streamed later.
        if (keepAnswer)
            item->setLocalFileName(answerFile);
    }

    if (remoteMode == 3) {
        setStatus(StatusStreamingInformation);
        presentationData = StreamingMediaInfo::fillCacheForToken(token, answerFile, item->manager->contentPath());
        presentationKind = PresentStream;
        if (accessType == AccessDownload && mobileDownloadRefused())
            setStatus(StatusMobileDownloadNotAllowed);
    } else {
        presentationData = token;
        presentationKind = PresentCast;
    }
    setStatus(StatusReady);
    return true;
}

void ContentItemData::prepareLocal()
{
    ContentManager& manager = *item->manager;
    if (!isComplete(*item)) {
        // Checked only for an incomplete item, as a complete one needs no connection. The
        // exception is a NetException so that run reports StatusNetworkError.
        if (NetworkSettings::defaultSettings().networkType == NetworkSettings::Offline)
            throw Poco::Net::NetException("Online connection required");
        // By default this status halts the job until the user decides: resumePrepare lets it go on
        // to the download, cancelPrepare makes setStatus throw.
        if (mobileDownloadRefused())
            setStatus(StatusMobileDownloadNotAllowed);
        setStatus(StatusStartingDownload);
        // Other actions do not queue the item, which is what lets the destructor suspend its
        // transfer when the action ends.
        if (accessType == AccessDownload)
            item->setQueuePriority(ContentItem::Queued);
        manager.checkDownloadQueue(item, true);
        if (!dataCanArrive(*item, manager.queueStatus()))
            throw Poco::Exception("The download queue is paused");
    }
    if (accessType != AccessDownload)
        item->refreshFileInformation();
    loadPictures();

    if (manager.status() != ContentManager::Updating && manager.cloudStatus() == ContentManager::CloudAvailable
        && item->isCloudAvailable()) {
        // The sync is optional: a missing client, a network failure or a demand for newer software
        // is passed over, while other exceptions end the job.
        try {
            std::unique_ptr<ContentHelperSOAP> client(manager.createContentHelper(ContentManager::LoginRequired));
            if (client)
                manager.userData()->sync(client.get());
        } catch (const Poco::Net::NetException&) {
        } catch (const ContentSoftwareUpdateRequiredException&) {
        }
    }

    // The later steps branch on the type, so an item without one ends the job here. Its running
    // download is cancelled first and does not go on loading.
    if (item->Type == ContentItem::UndeterminedType) {
        if (item->StorageStatus == ContentItem::Downloading && item->download)
            item->download->cancel();
        throw ContentTypeUnsupportedException("Invalid content type");
    }
    setStatus(StatusContentTypeKnown);
    // A program is not played but exported. Changing the access type here also skips the playback
    // report and the speed check below.
    if (accessType == AccessPlay
        && (item->Type == ContentItem::SoftwareArchive || item->Type == ContentItem::Executable))
        accessType = AccessExport;
    setStatus(StatusPreparing);
    item->prepare();
    if (accessType == AccessPlay) {
        manager.reportItemPlaybackStarted(item);
        if (!isComplete(*item))
            checkConnectionSpeed();
    }
    item->markAccess();
    decidePresentation();
    setStatus(StatusReady);
}

// Waits for the first transfer-rate measurement of the item's download and
// asks the user whether to play while loading when it is too slow.
void ContentItemData::checkConnectionSpeed()
{
    const Poco::SharedPtr<Download> download = item->download;
    if (!download)
        return;
    progress = 0;
    // The time left until the first measurement stands for 100 percent in the loop below.
    const int firstWait = download->timeToNextTransferRateUpdate();
    // Ends with the first rate above zero, with a cancel, with the destructor, or when the
    // download leaves the downloading state.
    while (!cancelRequested && !finishing && download->getSpeed() <= 0
        && download->getStatus() == Download::STATUS_DOWNLOADING) {
        if (firstWait != 0) {
            // With a firstWait of 4000 and 1000 left, done is 75. If the countdown then starts
            // over and gives 10, progress goes to -1 for one poll instead of jumping back, and the
            // next poll shows a percentage again.
            const int done = static_cast<int>(
                100.0 - 100.0 * download->timeToNextTransferRateUpdate() / static_cast<double>(firstWait));
            progress = progress > done ? -1 : done;
        }
        Poco::Thread::sleep(SPEED_POLL_MILLISECONDS);
    }
    progress = 100;
    // A download that has ended or stopped leaves nothing to ask. At 600 KiB/s a video archive is
    // below its 750 and the user is asked, while an audio collection needs only 50 and plays on.
    if (download->getStatus() != Download::STATUS_DOWNLOADING || download->getSpeed() >= playableTransferRate(item->Type))
        return;
    try {
        setStatus(StatusConnectionTooSlow);
    } catch (const Poco::Exception&) {
        // Refusing to play while loading still leaves the item to load.
        if (cancelRequested && item->QueuePriority == ContentItem::NotQueued) {
            // Queued before the exception leaves, so the destructor finds a queued item and does
            // not suspend its download.
            item->setQueuePriority(ContentItem::Queued);
            item->manager->checkDownloadQueue(item, false);
        }
        throw;
    }
}

void ContentItemData::decidePresentation()
{
    switch (item->Type) {
    case ContentItem::VideoArchive:
    case ContentItem::PlainMediaFile:
    case ContentItem::DVDVideo:
        presentationKind = PresentVideo;
        break;
    case ContentItem::AudioCollection:
        presentationKind = PresentAudio;
        if (item->fileKind == 2) {
            playShuffle = item->manager->userData()->readBool(GLOBAL_PLAY_SHUFFLE);
            playRepeat = item->manager->userData()->readBool(GLOBAL_PLAY_REPEAT);
        }
        break;
    case ContentItem::Package: {
        const std::string startFile = item->getContentPresentationFileName();
        // The extension is compared in any letter case: a start file "docs/guide.PDF" is shown as
        // a PDF, with "CONTENT/docs/guide.PDF" as its presentationData.
        if (Poco::icompare(Poco::Path(startFile, Poco::Path::PATH_UNIX).getExtension(), std::string("pdf")) == 0) {
            presentationKind = PresentPDF;
            presentationData = "CONTENT/" + Poco::Path(startFile).toString(Poco::Path::PATH_UNIX);
        } else {
            presentationKind = PresentPackage;
        }
        break;
    }
    case ContentItem::EBook:
        presentationKind = PresentEBook;
        break;
    case ContentItem::VRVideo:
        presentationKind = PresentVR;
        break;
    default:
        break; // software archives and executables keep the kind
    }
}

// Fills the web cache so that the player's covers come from it; a picture
// that cannot be had is no reason to refuse the action.
void ContentItemData::loadPictures()
{
    try {
        WebCache* cache = item->manager->webCache();
        cache->requestData(item->getImageURL(ContentItem::ImageNormal));
        if (item->Type == ContentItem::AudioCollection)
            cache->requestData(item->getImageURL(ContentItem::ImageLarge));
    } catch (...) {
    }
}

void ContentItemData::setUsageState(UsageState state)
{
    // Setting the same state again changes nothing, so a repeated UsageInUse does not restart the
    // stretch being timed. Use from second 10 to 40 and from 50 to 60 adds up to 40 seconds.
    if (state == usageState)
        return;
    if (state == UsageInUse)
        usageStart = clock();
    else if (usageState == UsageInUse)
        usageTime += clock() - usageStart;
    usageState = state;
}

void ContentItemData::setPlaybackShuffle(bool shuffle)
{
    playShuffle = shuffle;
    // Drops the order drawn before, so the next request in shuffle mode draws a new one.
    shuffleOrder.clear();
    item->manager->userData()->writeBool(GLOBAL_PLAY_SHUFFLE, shuffle, false);
}

void ContentItemData::setPlaybackRepeat(bool repeat)
{
    playRepeat = repeat;
    item->manager->userData()->writeBool(GLOBAL_PLAY_REPEAT, repeat, false);
}

int ContentItemData::getNextPlaybackChapter(int current)
{
    return getNextPlaybackChapter(current, static_cast<int>(item->chapters.size()));
}

int ContentItemData::getNextPlaybackChapter(int current, int chapterCount)
{
    if (!playShuffle) {
        // With five chapters, 3 is followed by 4, and 4 by 0 when repeating or by -1 when not.
        if (current + 1 < chapterCount)
            return current + 1;
        return playRepeat ? 0 : -1;
    }
    // The list holds the chapters still to come, with the one handed out last at the front until
    // it comes back as current. For [2, 0, 1], a current of 2 is removed and 0 returned. Once the
    // last one is removed the result is -1, or with repeat a new draw below.
    if (!shuffleOrder.empty()) {
        const auto found = std::find(shuffleOrder.begin(), shuffleOrder.end(), current);
        if (found != shuffleOrder.end())
            shuffleOrder.erase(found);
        if (!playRepeat || !shuffleOrder.empty())
            return shuffleOrder.empty() ? -1 : shuffleOrder.front();
    }
    // Draws all chapters from 0 to chapterCount - 1 in random order. A count of zero or less gives
    // an empty list and -1.
    shuffleOrder.resize(static_cast<std::size_t>(std::max(chapterCount, 0)));
    std::iota(shuffleOrder.begin(), shuffleOrder.end(), 0);
    // One generator for each thread, seeded on first use, so threads share no generator state.
    static thread_local std::mt19937 random{std::random_device{}()};
    std::shuffle(shuffleOrder.begin(), shuffleOrder.end(), random);
    return shuffleOrder.empty() ? -1 : shuffleOrder.front();
}

ContentExportHelper* ContentItemData::getExportHelper()
{
    if (status != StatusReady)
        throw Poco::Exception("Invalid data status");
    return ContentExportHelper::createFor(*item);
}

} // namespace Zida
