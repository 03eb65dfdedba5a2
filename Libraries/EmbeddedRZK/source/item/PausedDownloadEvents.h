#pragma once

#include "files/Download.h"

#include <Poco/SharedPtr.h>

#include <utility>
#include <vector>

namespace Zida {

class ContentItem;

// Items taken off their downloads' events while a catalogue transaction may
// make them let go of their downloads. Taking an item off waits for a
// handler of the events that runs meanwhile, and such a handler may itself
// wait for the database lock: so it happens here, before the transaction
// takes that lock, and letting go inside the transaction has nothing left
// to wait for. When the pause ends, every item that still holds the same
// download follows its events again.
class PausedDownloadEvents {
public:
    // Pauses the items that have a download; the caller holds neither the
    // database lock nor the item map's lock.
    explicit PausedDownloadEvents(const std::vector<ContentItem*>& items);
    ~PausedDownloadEvents();

    PausedDownloadEvents(const PausedDownloadEvents&) = delete;
    PausedDownloadEvents& operator=(const PausedDownloadEvents&) = delete;

private:
    std::vector<std::pair<ContentItem*, Poco::SharedPtr<Download>>> _paused;
};

} // namespace Zida
