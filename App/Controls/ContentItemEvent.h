#pragma once

#include "item/ContentItemChange.h"

#include <wx/event.h>

#include <string>

namespace Zida {
class ContentManager;
} // namespace Zida

// One change of a library item on its way to the main thread: a copy of the
// library's change, the item's content id and, for an item action requested
// from outside the window, the action's access type (0: none); for a step of
// a running action, that action's number. Not a command event, so it stays
// with the window it is sent to.
class ContentItemEvent : public wxEvent
{
public:
    // Reads the item's content id: runs while the item lives (within the
    // library's notice, or on the main thread).
    ContentItemEvent(wxEventType type, int id, const Zida::ContentItemChange& change);

    wxEvent* Clone() const override { return new ContentItemEvent(*this); }

    // An event that waited in a queue names an item that the library may
    // have deleted meanwhile (its clean-up, a catalogue load): its item
    // becomes the one the library holds under the id now. False when the
    // item has gone and the change means nothing without it; a list change
    // and a download error go on without their item.
    bool LookUpItem(const Zida::ContentManager& library);

    Zida::ContentItem* GetItem() const { return m_item; }
    Zida::ContentItemChange::ChangeType GetChangeType() const { return m_changeType; }
    const std::string& GetMessage() const { return m_message; }
    Zida::ContentItemChange GetChange() const
    {
        return Zida::ContentItemChange(m_item, m_changeType, m_message, m_storageError);
    }
    const std::string& GetContentId() const { return m_contentId; }
    int GetAccessType() const { return m_accessType; }
    void SetAccessType(int accessType) { m_accessType = accessType; }
    unsigned GetActionNumber() const { return m_actionNumber; }
    void SetActionNumber(unsigned number) { m_actionNumber = number; }

private:
    Zida::ContentItem* m_item;
    std::string m_contentId;
    Zida::ContentItemChange::ChangeType m_changeType;
    std::string m_message;
    bool m_storageError;
    int m_accessType = 0;
    unsigned m_actionNumber = 0;
};
