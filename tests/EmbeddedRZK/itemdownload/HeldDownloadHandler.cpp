/*
 * Parks a download's progress handler inside the manager's itemChanged event, so that a test can
 * let go of the download at exactly that moment. startHeldDownload starts a throttled download,
 * attaches the handler and waits for its holding flag. The handler then blocks the publishing
 * thread until the download's statusChanged event has no subscribers left. Meanwhile the test lets
 * go through runUnlessDeadlocked or waitUnlessDeadlocked, which abort the process when that does
 * not end in time.
 */
#include "HeldDownloadHandler.h"

#include "files/Download.h"
#include "support/Polling.h"

#include <Poco/Delegate.h>
#include <Poco/Exception.h>

#include <cstdlib>
#include <thread>

namespace ItemDownloadTest {

namespace {

const int DEADLOCK_SECONDS = 30;

} // namespace

HeldProgressHandler::HeldProgressHandler(std::unique_ptr<Zida::ContentManager>& manager, Zida::ContentItem& item,
                                         std::function<void()> whenReleased)
    : manager(manager)
    , item(item)
    , whenReleased(std::move(whenReleased))
{
    manager->itemChanged += Poco::delegate(this, &HeldProgressHandler::onChange);
}

HeldProgressHandler::~HeldProgressHandler()
{
    if (manager)
        manager->itemChanged -= Poco::delegate(this, &HeldProgressHandler::onChange);
}

void HeldProgressHandler::onChange(const void*, const Zida::ContentItemChange& change)
{
    // The exchange stands last in the condition, so a notice for another item or of another type
    // does not use up the single hold; later progress notices find the flag set and pass through.
    if (change.item != &item || change.type != Zida::ContentItemChange::DownloadProgress || holding.exchange(true))
        return;
    // This reference keeps the download alive during the wait, as the item may drop its own
    // meanwhile.
    const Poco::SharedPtr<Zida::Download> download = item.download;
    released = VornTest::waitUntil([&] { return download->statusChanged.empty(); }, DEADLOCK_SECONDS);
    if (whenReleased)
        whenReleased();
}

Zida::ContentItem* HeldDownloadHandler::startHeldDownload(const std::string& contentId, std::uint64_t projectId,
                                                          std::function<void()> whenReleased)
{
    server->bytesPerSecond = 32 * 1024; // keeps the download from finishing
    Zida::ContentItem* item = addServiceItem(contentId, projectId);
    manager->checkDownloadQueue(item, true);
    if (!item->download) {
        ADD_FAILURE() << "the download did not start";
        return item;
    }
    handler = std::make_unique<HeldProgressHandler>(manager, *item, std::move(whenReleased));
    EXPECT_TRUE(VornTest::waitUntil([&] { return handler->holding.load(); }));
    // The held progress notice is due for a speed report. Set only once it
    // is held: the download's start, which on a busy machine can come after
    // the handler was attached, sets the last report's time to its own.
    item->lastProgressTime = (Poco::Timestamp() - 121 * Poco::Timestamp::resolution()).epochMicroseconds();
    return item;
}

void HeldDownloadHandler::runUnlessDeadlocked(const std::string& what, const std::function<void()>& action)
{
    std::atomic<bool> ended{false};
    std::thread worker([&] {
        try {
            action();
        } catch (const Poco::Exception& error) {
            // An exception leaving a thread's function would terminate the process; caught here,
            // it becomes a test failure and ended is still set for the waiting thread.
            ADD_FAILURE() << what << ": " << error.displayText();
        }
        ended = true;
    });
    waitUnlessDeadlocked(what, [&] { return ended.load(); });
    worker.join();
}

void HeldDownloadHandler::waitUnlessDeadlocked(const std::string& what, const std::function<bool()>& done)
{
    if (VornTest::waitUntil(done, DEADLOCK_SECONDS))
        return;
    ADD_FAILURE() << "the " << what << " and the download's handler deadlocked";
    // The stuck worker cannot be joined, and returning would leave the caller blocked in join().
    std::abort();
}

} // namespace ItemDownloadTest
