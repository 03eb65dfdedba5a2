/*
 * Keeps items off their downloads' events for as long as the object lives; the destructor calls
 * back into the items, so they must outlive it.
 */
#include "item/PausedDownloadEvents.h"

#include "item/ContentItem.h"

namespace Zida {

PausedDownloadEvents::PausedDownloadEvents(const std::vector<ContentItem*>& items)
{
    for (ContentItem* item : items) {
        Poco::SharedPtr<Download> download = item->unfollowDownload();
        if (download)
            _paused.emplace_back(item, download);
    }
}

PausedDownloadEvents::~PausedDownloadEvents()
{
    for (const auto& paused : _paused)
        paused.first->refollowDownload(paused.second);
}

} // namespace Zida
