/*
 * Gathers file removals and item changes during a transaction and settles them by its outcome:
 * execute after a commit, restore after a rollback. Both empty the lists, so a later call does not
 * repeat the work.
 */
#include "item/DeferredRemovals.h"

#include "item/ContentItem.h"
#include "manager/ContentManager.h"

#include <Poco/Exception.h>
#include <Poco/Logger.h>

#include <utility>

namespace Zida {

void DeferredRemovals::add(LocalCopyRemoval removal)
{
    _removals.push_back(std::move(removal));
}

void DeferredRemovals::change(ContentItem& item, Change change)
{
    // Kept by content id, not by pointer, since the item may be deleted before execute runs.
    if (item.followsDownload())
        _changes.emplace_back(item.ContentId, std::move(change));
    else
        change(item, *this);
}

void DeferredRemovals::execute(ContentManager& manager)
{
    std::vector<LocalCopyRemoval> removals;
    // Swapped out first, so that a removal added meanwhile cannot disturb the vector being walked.
    removals.swap(_removals);
    for (LocalCopyRemoval& removal : removals) {
        try {
            removal.execute();
        } catch (const Poco::Exception& e) {
            Poco::Logger::get("ContentManager")
                .warning("Local copy of %s not deleted: %s", removal.contentId(), e.displayText());
        }
    }
    std::vector<std::pair<std::string, Change>> changes;
    changes.swap(_changes);
    for (auto& [contentId, change] : changes) {
        // An item deleted meanwhile has let go of its download as it went.
        ContentItem* item = manager.findItemByID(contentId);
        if (!item)
            continue;
        DeferredRemovals itsRemovals;
        try {
            change(*item, itsRemovals);
        } catch (const Poco::Exception& e) {
            Poco::Logger::get("ContentManager")
                .warning("Stored change of %s not applied to the item: %s", contentId, e.displayText());
        }
        // Runs even after a failed change, because copies the change had already let go of still
        // have to go.
        itsRemovals.execute(manager);
    }
}

void DeferredRemovals::restore(ContentManager& manager)
{
    _changes.clear();
    std::vector<LocalCopyRemoval> removals;
    removals.swap(_removals);
    for (const LocalCopyRemoval& removal : removals) {
        // A removal of files alone has nothing to hand back; the files were not touched.
        if (!removal.download())
            continue;
        ContentItem* item = manager.findItemByID(removal.contentId());
        if (item && !item->download)
            item->setDownload(removal.download());
    }
}

} // namespace Zida
