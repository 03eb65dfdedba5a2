/*
 * Remembers the last item whose playback started and offers it once for a rating. The report
 * stores id and start time under one lock; the later request takes the id out and then decides
 * whether the item qualifies.
 */
#include "manager/ContentManager.h"

#include "item/ContentItem.h"

namespace Zida {

namespace {

// Playing for less than this is no basis for a rating.
const Poco::Timestamp::TimeDiff MINIMUM_PLAYBACK = 300 * Poco::Timestamp::resolution();

const std::string IGNORE_FEEDBACK = "ignore_feedback";

} // namespace

void ContentManager::reportItemPlaybackStarted(ContentItem* item, const Poco::Timestamp& started)
{
    Poco::FastMutex::ScopedLock lock(_lastPlaybackLock);
    _lastPlayedItem = item ? item->ContentId : std::string();
    _lastPlaybackStart = started;
}

ContentItem* ContentManager::requestItemForFeedback()
{
    std::string contentId;
    Poco::Timestamp started;
    {
        Poco::FastMutex::ScopedLock lock(_lastPlaybackLock);
        // The swap empties the stored id, so a further request returns null until playback is
        // reported again.
        contentId.swap(_lastPlayedItem);
        started = _lastPlaybackStart;
    }
    if (contentId.empty())
        return nullptr;
    ContentItem* item = findItemByID(contentId);
    if (!item || !item->isCloudAvailable() || item->readUserDataBool(IGNORE_FEEDBACK) || item->getUserRating() > 0)
        return nullptr;
    if (_clock() - started < MINIMUM_PLAYBACK)
        return nullptr;
    return item;
}

} // namespace Zida
