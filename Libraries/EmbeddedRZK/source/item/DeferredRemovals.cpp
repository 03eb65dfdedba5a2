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

void DeferredRemovals::execute()
{
    std::vector<LocalCopyRemoval> removals;
    removals.swap(_removals);
    for (LocalCopyRemoval& removal : removals) {
        try {
            removal.execute();
        } catch (const Poco::Exception& e) {
            Poco::Logger::get("ContentManager")
                .warning("Local copy of %s not deleted: %s", removal.contentId(), e.displayText());
        }
    }
}

void DeferredRemovals::restore(ContentManager& manager)
{
    std::vector<LocalCopyRemoval> removals;
    removals.swap(_removals);
    for (const LocalCopyRemoval& removal : removals) {
        if (!removal.download())
            continue;
        ContentItem* item = manager.findItemByID(removal.contentId());
        if (item && !item->download)
            item->setDownload(removal.download());
    }
}

} // namespace Zida
