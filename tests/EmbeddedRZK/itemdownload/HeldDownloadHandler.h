#pragma once

#include "ItemDownloadFixture.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace ItemDownloadTest {

// Holds the item's progress handler on the download's thread at its change
// notice, before the speed report whose answer sends it for a fresh address
// and then to the catalogue, until whoever lets go of the download has taken
// the item off the download's status events (the step before waiting for
// the running progress handler). Once released, the handler first does what
// it is given to do.
class HeldProgressHandler {
public:
    HeldProgressHandler(std::unique_ptr<Zida::ContentManager>& manager, Zida::ContentItem& item,
                        std::function<void()> whenReleased);
    // Leaves the manager's events unless the manager is gone already.
    ~HeldProgressHandler();

    HeldProgressHandler(const HeldProgressHandler&) = delete;
    HeldProgressHandler& operator=(const HeldProgressHandler&) = delete;

    std::atomic<bool> holding{false};
    std::atomic<bool> released{false};

private:
    void onChange(const void*, const Zida::ContentItemChange& change);

    std::unique_ptr<Zida::ContentManager>& manager;
    Zida::ContentItem& item;
    const std::function<void()> whenReleased;
};

// Item downloads whose running handler needs the catalogue while another
// thread lets go of the download: whatever lets go must not hold the
// catalogue's locks while it waits for that handler.
class HeldDownloadHandler : public ItemDownloads {
protected:
    // Adds a cloud item of the account, starts its throttled download on
    // request (not queued: the queue then publishes no change of its own,
    // which the held handler's observer would hold up too) and holds its
    // progress handler; whenReleased runs in the handler once released.
    Zida::ContentItem* startHeldDownload(const std::string& contentId, std::uint64_t projectId,
                                         std::function<void()> whenReleased = {});
    // Runs the action on another thread and waits for it. Should it not end
    // within 30 s, it and the download's handler wait for each other for
    // good: nothing can end them, so the test fails and ends the process.
    void runUnlessDeadlocked(const std::string& what, const std::function<void()>& action);
    // The same for a condition that another thread brings about.
    void waitUnlessDeadlocked(const std::string& what, const std::function<bool()>& done);

    std::unique_ptr<HeldProgressHandler> handler;
};

} // namespace ItemDownloadTest
