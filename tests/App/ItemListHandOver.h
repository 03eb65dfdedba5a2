#pragma once

#include "Controls/ContentItemsListBox.h"

#include <wx/thread.h>

#include <vector>

// What the item list hands on to its window of the library's changes and
// download states, and whether on the main thread; bound to the list for
// the recorder's lifetime.
class ItemListHandOver {
public:
    struct Change {
        Zida::ContentItem* item;
        Zida::ContentItemChange::ChangeType type;
        bool mainThread;
    };
    struct Status {
        bool active;
        bool mainThread;
    };

    explicit ItemListHandOver(ContentItemsListBox* list) : list(list)
    {
        list->Bind(wxEVT_CONTENTITEM_CHANGED, &ItemListHandOver::changed, this);
        list->Bind(wxEVT_CONTENT_DOWNLOAD_STATUS, &ItemListHandOver::status, this);
    }
    ~ItemListHandOver()
    {
        list->Unbind(wxEVT_CONTENTITEM_CHANGED, &ItemListHandOver::changed, this);
        list->Unbind(wxEVT_CONTENT_DOWNLOAD_STATUS, &ItemListHandOver::status, this);
    }
    ItemListHandOver(const ItemListHandOver&) = delete;
    ItemListHandOver& operator=(const ItemListHandOver&) = delete;

    // How many of either were handled off the main thread.
    int offMainThread() const
    {
        int count = 0;
        for (const Change& change : changes)
            count += !change.mainThread;
        for (const Status& state : statuses)
            count += !state.mainThread;
        return count;
    }

    std::vector<Change> changes;
    std::vector<Status> statuses;

private:
    void changed(ContentItemEvent& event)
    {
        changes.push_back({event.GetItem(), event.GetChangeType(), wxIsMainThread()});
        event.Skip();
    }
    void status(ContentDownloadEvent& event)
    {
        statuses.push_back({event.IsActive(), wxIsMainThread()});
        event.Skip();
    }

    ContentItemsListBox* list;
};
