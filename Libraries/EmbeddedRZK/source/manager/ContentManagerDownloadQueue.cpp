/*
 * Runs the download queue on a thread of its own, which sleeps until _queueWake is set and then
 * makes one pass over the items. Other threads steer it through the shared _queueStatus, an item
 * left in _queueCheckItem and the stop flag; they wait on _queueAnswer when they need to know that
 * a pass is done. A pass carries out a requested cancellation, suspends a running download when
 * the queue is halted, or starts the next item. Status changes come from several threads, so code
 * that must not overwrite another's change uses compare and exchange.
 */
#include "manager/ContentManager.h"

#include "files/Download.h"
#include "item/ContentItem.h"
#include "item/DeferredRemovals.h"
#include "item/PausedDownloadEvents.h"
#include "manager/DBTransaction.h"
#include "manager/Translations.h"
#include "net/NetworkSettings.h"

#include <Poco/Exception.h>
#include <Poco/Format.h>
#include <Poco/Thread.h>

#include <exception>

namespace Zida {

namespace {

// Works on its own shared pointer, so the download stays alive between the null check and the
// status query even if the item lets go of it meanwhile.
bool isRunning(const ContentItem* item)
{
    Poco::SharedPtr<Download> download = item->download;
    return download && download->getStatus() == Download::STATUS_DOWNLOADING;
}

// Another thread may have let go of the item's download meanwhile.
void suspendDownload(const ContentItem* item, bool userRequest)
{
    if (Poco::SharedPtr<Download> download = item->download)
        download->suspend(userRequest);
}

// The states in which no download may start. QueueIdle and QueueFinished are not among them: a
// queue in these states takes up work at the next pass.
bool isHalted(ContentManager::QueueStatus status)
{
    return status == ContentManager::QueuePausedByUser || status == ContentManager::QueuePausedByNetwork
        || status == ContentManager::QueueError;
}

// How long a waiting caller sleeps between looks at whether the queue
// thread has stopped meanwhile.
const long ANSWER_WAIT_SLICE_MS = 100;

} // namespace

void ContentManager::startDownloadQueue()
{
    _queueThread = std::make_unique<Poco::Thread>("Download Queue");
    _queueThread->startFunc([this] { queueRun(); });
}

void ContentManager::stopDownloadQueue()
{
    if (!_queueThread)
        return;
    // The flag is set before the wake, so that the thread sees it when it wakes. The paused status
    // keeps a pass that checks it afterwards from starting another download.
    _queueStop = true;
    _queueStatus = QueuePausedByUser;
    _queueWake.set();
    _queueThread->join();
    _queueThread.reset();
    // Releases a caller still waiting in checkDownloadQueue, as the ended thread gives no more
    // answers.
    _queueAnswer.set();
}

// Asks the queue thread for a pass that favours the given item; null asks for an ordinary pass.
// With wait set it returns after the answer or once the queue is stopping, and throws if the queue
// is then in error. The queue thread itself must not call it with wait set, since it would wait
// for its own answer.
void ContentManager::checkDownloadQueue(ContentItem* item, bool wait)
{
    _queueCheckItem = item;
    // Reset before the wake: the other way round, a fast pass could answer first and the reset
    // would wipe that answer out.
    _queueAnswer.reset();
    _queueWake.set();
    if (!wait)
        return;
    while (!_queueAnswer.tryWait(ANSWER_WAIT_SLICE_MS)) {
        if (_queueStop)
            return;
    }
    if (_queueStatus == QueueError)
        throw Poco::Exception(queueError());
}

// Counts the items still waiting, so one that is queued but already downloading is left out.
unsigned ContentManager::getQueuedCount() const
{
    Poco::RWLock::ScopedReadLock lock(_itemsLock);
    unsigned count = 0;
    for (const auto& entry : _items) {
        const ContentItem* item = entry.second;
        if (item->QueuePriority != ContentItem::NotQueued && !isRunning(item))
            ++count;
    }
    return count;
}

void ContentManager::cancelDownloadQueue()
{
    setQueueStatus(QueueCancelRequested);
}

void ContentManager::resumeDownloadQueue(bool run)
{
    setQueueStatus(run ? QueueIdle : QueuePausedByUser);
}

// A halted queue, whether paused or in error, goes back to idle; any other state becomes a pause
// by the user.
void ContentManager::toggleDownloadQueue()
{
    const QueueStatus status = _queueStatus;
    if (isHalted(status))
        setQueueStatus(QueueIdle);
    else
        setQueueStatus(QueuePausedByUser);
}

bool ContentManager::queueCanBeToggled() const
{
    const QueueStatus status = _queueStatus;
    return status != QueueIdle && status != QueueFinished;
}

std::string ContentManager::queueStatusDescriptionText() const
{
    switch (_queueStatus.load()) {
    case QueueIdle:
        return Translations::get("No active downloads");
    case QueueDownloading:
        return Translations::get("Downloading");
    case QueuePausedByUser:
        return Translations::get("Download paused");
    case QueuePausedByNetwork:
        // The status does not tell why the network paused the queue, so the text follows the
        // network type at the time of asking.
        return NetworkSettings::defaultSettings().networkType == NetworkSettings::Offline
            ? Translations::get("Download paused while offline")
            : Translations::get("Download paused on mobile network");
    case QueueError:
        return queueError();
    case QueueFinished:
        return Translations::get("Download finished");
    // A cancellation is about to be replaced by another status, so it gets no text.
    case QueueCancelRequested:
        break;
    }
    return std::string();
}

std::string ContentManager::queueStatusDetailText() const
{
    const unsigned count = getQueuedCount();
    if (count == 0)
        return std::string();
    if (count == 1)
        return Translations::get("1 download queued");
    // The format comes from the translation catalogue: Poco::format marks a
    // mismatching one in the text instead of reading past its arguments.
    return Poco::format(Translations::get("%d downloads queued"), static_cast<int>(count));
}

// Names what toggleDownloadQueue would do next: a download error offers a retry, though the toggle
// treats it like a pause.
std::string ContentManager::queueToggleText() const
{
    switch (_queueStatus.load()) {
    case QueueDownloading:
        return Translations::get("Pause");
    case QueueError:
        return Translations::get("Retry");
    default:
        return Translations::get("Resume");
    }
}

void ContentManager::networkTypeChanged(int networkType)
{
    // Only a running queue is paused, and only a network pause is lifted:
    // the user's pause and a download error stay as they are.
    auto pauseRunningQueue = [this] {
        // Comparing and setting in one step keeps a pause the user makes at the same moment from
        // being overwritten. A failed exchange writes the actual status into the local variable,
        // so each attempt needs a new one.
        QueueStatus running = QueueDownloading;
        if (!_queueStatus.compare_exchange_strong(running, QueuePausedByNetwork))
            return false;
        _queueWake.set();
        return true;
    };
    switch (networkType) {
    case NetworkSettings::Online: {
        QueueStatus paused = QueuePausedByNetwork;
        if (_queueStatus.compare_exchange_strong(paused, QueueIdle))
            _queueWake.set();
        break;
    }
    case NetworkSettings::Mobile:
        // The user is asked only if this call did pause a running queue; an idle or already paused
        // one causes no question.
        if (!NetworkSettings::defaultSettings().allowMobileDownloads && pauseRunningQueue())
            requestUserAction(UserAction::DownloadPausedOnMobileNetwork, std::string(), std::string());
        break;
    case NetworkSettings::Offline:
        pauseRunningQueue();
        break;
    default:
        break;
    }
}

void ContentManager::queueRun()
{
    while (!_queueStop) {
        _queueWake.wait();
        if (_queueStop)
            return;
        // Handled before the items are looked at. This pass leaves _queueCheckItem and the answer
        // alone; the wake at the end of the cancellation brings another pass that deals with both.
        if (_queueStatus == QueueCancelRequested) {
            cancelQueuedDownloads();
            continue;
        }

        // The scan only picks items under the lock: active is a running one, candidate the first
        // queued one in the map's order that is not running. Suspending and starting happen after
        // the lock is released.
        ContentItem* active = nullptr;
        ContentItem* candidate = nullptr;
        {
            Poco::RWLock::ScopedReadLock lock(_itemsLock);
            for (const auto& entry : _items) {
                ContentItem* item = entry.second;
                if (isRunning(item))
                    active = item;
                else if (!candidate && item->QueuePriority != ContentItem::NotQueued)
                    candidate = item;
            }
        }
        if (active && isHalted(_queueStatus))
            suspendDownload(active, true);

        bool start = false;
        // The exchange takes the request and clears it in one step, so it is served once and a
        // request arriving later is kept for the next pass.
        if (ContentItem* requested = _queueCheckItem.exchange(nullptr)) {
            // The requested item goes first: another running download is suspended, but not as a
            // user's pause. If the requested one already runs, nothing is left to start.
            if (active && active != requested)
                suspendDownload(active, false);
            candidate = isRunning(requested) ? nullptr : requested;
            const QueueStatus status = _queueStatus;
            // The requested download is already running while the queue counts as idle or
            // finished, so the queue takes it over: the status is corrected and the start
            // announced here, as startQueuedDownload will not be called for it.
            if ((status == QueueIdle || status == QueueFinished) && isRunning(requested)
                && requested->QueuePriority != ContentItem::NotQueued) {
                _queueStatus = QueueDownloading;
                requested->notifyChange(ContentItemChange::DownloadStarted, std::string());
                active = requested;
            }
            start = candidate != nullptr;
        } else {
            // Without a request a new download starts only when none is running, which keeps the
            // queue to one at a time.
            start = candidate && !active;
        }

        if (start) {
            // With nothing to start and nothing running, a queue still marked as downloading has
            // come to its end. A paused or failed queue keeps its status.
            startQueuedDownload(candidate);
        } else if (!active && _queueStatus == QueueDownloading) {
            _queueStatus = QueueFinished;
            notifyItemChange(nullptr, ContentItemChange::DownloadStateChanged, std::string());
        }
        _queueAnswer.set();
    }
}

// Drops every item from the queue and throws away incomplete downloads.
void ContentManager::cancelQueuedDownloads()
{
    // Unfinished downloads' data goes only once the cancellation is stored.
    DeferredRemovals removals;
    std::vector<std::uint32_t> changedRows;
    try {
        // The downloads that go are waited for before the database lock is
        // taken: their handlers may need it. This thread alone starts
        // downloads, so none starts meanwhile. The items are used outside
        // the map's lock as when the queue starts them: the clean-up drops
        // an item only once it has let go of its download.
        const PausedDownloadEvents paused(itemsWhere([](const ContentItem& item) {
            return item.StorageStatus == ContentItem::Downloading;
        }));
        // The database lock before the item-map lock, as everywhere else.
        DBTransaction transaction(*this);
        Poco::RWLock::ScopedReadLock lock(_itemsLock);
        for (const auto& entry : _items) {
            ContentItem* item = entry.second;
            // The row is noted before the item changes, so that a failure at any later point finds
            // it in the list to restore. Items that are neither queued nor downloading are not
            // noted.
            if (item->id != 0 && (item->QueuePriority != ContentItem::NotQueued
                                  || item->StorageStatus == ContentItem::Downloading))
                changedRows.push_back(item->id);
            item->setQueuePriority(ContentItem::NotQueued);
            if (item->StorageStatus == ContentItem::Downloading)
                item->remove(false, removals);
        }
        transaction.commit();
    } catch (...) {
        restoreAfterRollback(changedRows, removals);
        throw;
    }
    // Reached only after the commit, with the transaction, the item lock and the paused events
    // already released by the end of the try block.
    removals.execute(*this);
    _queueStatus = QueueIdle;
    _queueWake.set();
}

// Starts the item unless the queue is halted, the content path is closed or the mobile network is
// not allowed. Failures of the start are caught here, so that they do not end the queue thread.
void ContentManager::startQueuedDownload(ContentItem* candidate)
{
    if (_queueStatus == QueuePausedByUser || _contentPathClosed)
        return;
    const NetworkSettings& network = NetworkSettings::defaultSettings();
    if (network.networkType == NetworkSettings::Mobile && !network.allowMobileDownloads) {
        // A queue already in error keeps that status instead of being marked as paused by the
        // network. Either way the check below then returns.
        if (!isHalted(_queueStatus))
            _queueStatus = QueuePausedByNetwork;
        requestUserAction(UserAction::DownloadPausedOnMobileNetwork, std::string(), std::string());
    }
    if (isHalted(_queueStatus))
        return;
    _queueStatus = QueueDownloading;
    try {
        candidate->startDownload();
    } catch (const Poco::FileException& error) {
        notifyItemChange(candidate, ContentItemChange::DownloadError, error.message(), true);
    } catch (const Poco::Exception& error) {
        // Codes 400 to 499 take the item out of the queue, so that it is not picked again, and the
        // wake lets the next pass go on with another. A 404 is dropped this way, while a 503 is
        // reported as a download error.
        if (error.code() >= 400 && error.code() <= 499) {
            candidate->setQueuePriority(ContentItem::NotQueued);
            _queueWake.set();
        } else {
            notifyItemChange(candidate, ContentItemChange::DownloadError,
                error.message().empty() ? error.displayText() : error.message());
        }
    } catch (const std::exception& error) {
        notifyItemChange(candidate, ContentItemChange::DownloadError, error.what());
    }
}

} // namespace Zida
