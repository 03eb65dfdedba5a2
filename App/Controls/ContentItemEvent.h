#pragma once

#include "item/ContentItemChange.h"

#include <wx/event.h>

// One change of a library item on its way to the main thread: a copy of the
// library's change and, for an item action requested from outside the
// window, the action's access type (0: none). Not a command event, so it
// stays with the window it is sent to.
class ContentItemEvent : public wxEvent
{
public:
    ContentItemEvent(wxEventType type, int id, const Zida::ContentItemChange& change);

    wxEvent* Clone() const override { return new ContentItemEvent(*this); }

    Zida::ContentItem* GetItem() const { return m_item; }
    Zida::ContentItemChange::ChangeType GetChangeType() const { return m_changeType; }
    const std::string& GetMessage() const { return m_message; }
    Zida::ContentItemChange GetChange() const { return Zida::ContentItemChange(m_item, m_changeType, m_message); }
    int GetAccessType() const { return m_accessType; }
    void SetAccessType(int accessType) { m_accessType = accessType; }

private:
    Zida::ContentItem* m_item;
    Zida::ContentItemChange::ChangeType m_changeType;
    std::string m_message;
    int m_accessType = 0;
};
