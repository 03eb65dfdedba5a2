/*
 * Decides from a change's type and the current state of its item, download and queue whether the
 * download status display is wanted.
 */
#include "item/ContentItemChange.h"

#include "files/Download.h"
#include "item/ContentItem.h"
#include "manager/ContentManager.h"

namespace Zida {

bool ContentItemChange::isDownloadStatusRequired() const
{
    if (type != DownloadStarted && type != DownloadStateChanged && type != DownloadProgress)
        return false;
    if (!item)
        return false;
    Poco::SharedPtr<Download> download = item->download;
    if (!download)
        return false;
    // Comes before the finished check, so the end of one download still counts while others wait.
    if (item->manager->getQueuedCount() > 0)
        return true;
    if (download->getStatus() == Download::STATUS_FINISHED)
        return false;
    return item->QueuePriority != ContentItem::NotQueued;
}

} // namespace Zida
