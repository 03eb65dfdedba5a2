/*
 * Carries a library change in an event and finds its item again by content id on delivery.
 */
#include "Controls/ContentItemEvent.h"

#include "item/ContentItem.h"
#include "manager/ContentManager.h"

ContentItemEvent::ContentItemEvent(wxEventType type, int id, const Zida::ContentItemChange& change)
    : wxEvent(id, type)
    , m_item(change.item)
    , m_contentId(change.item != nullptr ? change.item->ContentId : std::string())
    , m_changeType(change.type)
    , m_message(change.message)
    , m_storageError(change.storageError)
{
}

bool ContentItemEvent::LookUpItem(const Zida::ContentManager& library)
{
    if (m_item == nullptr)
        return true;
    m_item = library.findItemByID(m_contentId);
    // Types up to Removed are the list changes; they and DownloadError pass with a null item,
    // other types are reported as void.
    return m_item != nullptr || m_changeType <= Zida::ContentItemChange::Removed ||
           m_changeType == Zida::ContentItemChange::DownloadError;
}
