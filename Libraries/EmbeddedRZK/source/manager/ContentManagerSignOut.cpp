#include "manager/ContentManager.h"

#include "item/ContentItem.h"
#include "item/DeferredRemovals.h"
#include "item/PausedDownloadEvents.h"
#include "manager/DBTransaction.h"
#include "net/ShopItems.h"
#include "net/WebDataStore.h"

#include <Poco/Data/Session.h>
#include <Poco/Data/Statement.h>
#include <Poco/Thread.h>

using namespace Poco::Data::Keywords;

namespace Zida {

namespace {

const long QUEUE_POLL_MS = 25;

} // namespace

void ContentManager::doLogout()
{
    if (_status != Updating)
        setStatus(Updating);
    holdItemChanges(true);
    try {
        cancelDownloadsForSignOut();
        try {
            unregisterDevice(std::string());
        } catch (...) {
            // The account is signed out here whatever the service says.
        }
        // The account's local copies go only once the sign-out is stored; if
        // it is rolled back, its items are as their rows say, files included.
        DeferredRemovals removals;
        std::vector<std::uint32_t> changedRows;
        const auto isAccountCopy = [](const ContentItem& item) {
            return item.isCloudAvailable() && item.StorageStatus != ContentItem::RemovableMedia;
        };
        try {
            // A finished download's handler may still be at work and need
            // the database: it is waited for before the transaction.
            const PausedDownloadEvents paused(itemsWhere(isAccountCopy));
            DBTransaction transaction(*this);
            Poco::Data::Session& session = transaction.session();
            session << "DELETE FROM Shops", now;
            session << "DELETE FROM ShopCategories", now;
            session << "DELETE FROM Subscriptions", now;
            session << "DELETE FROM Accounts WHERE type=:type", useRef(ACCOUNT_ZIMBREL), now;
            session << "DELETE FROM Sync", now;
            const int storedLocally = ContentItem::StoredLocally;
            session << "DELETE FROM Items WHERE StorageStatus<>:status", bind(storedLocally), now;
            session << "DELETE FROM ItemChapters WHERE item NOT IN (SELECT id FROM Items)", now;
            session << "DELETE FROM Annotations2", now;
            session << "DELETE FROM UserData", now;
            {
                Poco::RWLock::ScopedReadLock lock(_itemsLock);
                for (const auto& entry : _items) {
                    ContentItem* item = entry.second;
                    if (isAccountCopy(*item)) {
                        if (item->id != 0)
                            changedRows.push_back(item->id);
                        item->remove(false, removals);
                        item->invalidate(false);
                    }
                }
            }
            session << "UPDATE Items SET ProjectId=0", now;
            transaction.commit();
            _storedLogin = std::string();
        } catch (...) {
            restoreAfterRollback(changedRows, removals);
            throw;
        }
        removals.execute(*this);
        {
            Poco::RWLock::ScopedWriteLock lock(_itemsLock);
            _categoryIds.clear();
        }
        updateCategories();
        webDataStore()->reset();
        {
            Poco::RWLock::ScopedWriteLock lock(_tokenLock);
            _authToken->clear();
        }
        // The sign-out holds status Updating itself, so the clean-up that
        // waits for a quiet status would keep the account's items; they go
        // now, before the list reset tells listeners to rebuild.
        removeFailedItems();
        // Destroyed outside the recommendations' lock: that joins their thread.
        takeRecommendations().reset();
        setCloudStatus(CloudUnavailable);
        notifyItemChange(nullptr, ContentItemChange::ListReset, std::string());
        requestUserAction(UserAction::SignInRequired, std::string(), std::string());
    } catch (...) {
        holdItemChanges(false);
        setStatus(Ready);
        throw;
    }
    holdItemChanges(false);
    setStatus(Ready);
}

// Asks the queue thread to cancel and waits until it has taken the request
// (it drops every queued item and deletes unfinished downloads).
void ContentManager::cancelDownloadsForSignOut()
{
    setQueueStatus(QueueCancelRequested);
    while (_queueStatus == QueueCancelRequested && _queueThread && _queueThread->isRunning())
        Poco::Thread::sleep(QUEUE_POLL_MS);
}

} // namespace Zida
