#include "Controls/ContentItemEvent.h"

ContentItemEvent::ContentItemEvent(wxEventType type, int id, const Zida::ContentItemChange& change)
    : wxEvent(id, type), m_item(change.item), m_changeType(change.type), m_message(change.message)
{
}
