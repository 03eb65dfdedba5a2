#include "manager/ContentManager.h"

#include "item/BaseContentItemList.h"
#include "item/ContentCategory.h"
#include "manager/ContentSupportRequestTask.h"
#include "manager/SupportReportCreator.h"

namespace Zida {

void ContentManager::sendSupportRequest(const std::string& email, const std::string& subject,
    const std::string& message, SupportReportCreator* report)
{
    start(new ContentSupportRequestTask(email, subject, message, report));
}

void ContentManager::listItemsByRecentUse(BaseContentItemList& list) const
{
    // Outlives every list that keeps a pointer to it.
    static const ContentCategory recent(nullptr, ContentCategory::Recent);
    Poco::RWLock::ScopedReadLock lock(_itemsLock);
    list.prepare(_items.size(), &recent);
    for (const auto& entry : _items)
        list.addItem(entry.second);
    list.finish();
}

} // namespace Zida
