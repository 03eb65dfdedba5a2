#pragma once

#include <string>

namespace Zida {

class ContentItem;

// One change of the catalogue as the content manager publishes it: a plain
// value, copied into every listener's call.
struct ContentItemChange {
    enum ChangeType {
        ListReset = 0,
        Added = 1,
        Removed = 2,
        Changed = 3,
        DownloadStarted = 4,
        DownloadStateChanged = 5,
        DownloadProgress = 6,
        DownloadError = 7
    };

    ContentItemChange() = default;
    ContentItemChange(ContentItem* changedItem, ChangeType changeType, const std::string& text,
                      bool storage = false)
        : item(changedItem), type(changeType), message(text), storageError(storage) {}

    // Download changes reach listeners even while the manager is busy.
    bool isDownloadChange() const { return type >= DownloadStarted && type <= DownloadError; }
    // Whether the change should bring up the download status display: a
    // download start, state or progress change of an item with a download,
    // while others wait in the queue or the item's own download is queued
    // and unfinished.
    bool isDownloadStatusRequired() const;

    ContentItem* item = nullptr; // null for a list reset and for "all downloads finished"
    ChangeType type = ListReset;
    std::string message;
    // A download error of the disk that holds the content folder (full,
    // read-only), which no network retry mends.
    bool storageError = false;
};

} // namespace Zida
