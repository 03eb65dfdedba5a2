/*
 * Runs preparation jobs and logs the statuses they publish. A job made here reports to the log
 * through a delegate; the log stores each status under its mutex and wakes waiters, while tests
 * wait with a time limit.
 */
#include "PreparationJobs.h"

#include "net/NetworkSettings.h"
#include "support/Polling.h"

#include <Poco/Delegate.h>

#include <algorithm>
#include <chrono>

using Zida::ContentItemData;

namespace PrepTest {

void StatusLog::onStatus(const void*, const ContentItemData::Status& status)
{
    // The reaction runs before the lock is taken, so it may call statuses() itself; the mutex is
    // not recursive.
    if (react)
        react(status);
    std::lock_guard<std::mutex> lock(mutex);
    seen.push_back(status);
    changed.notify_all();
}

bool StatusLog::awaitStatus(ContentItemData::Status status)
{
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate looks at the whole log, so a status published before the call counts too.
    return changed.wait_for(lock, std::chrono::seconds(VornTest::machineWaitSeconds()),
        [&] { return std::find(seen.begin(), seen.end(), status) != seen.end(); });
}

std::vector<int> StatusLog::statuses()
{
    std::lock_guard<std::mutex> lock(mutex);
    return std::vector<int>(seen.begin(), seen.end());
}

Jobs::~Jobs()
{
    Zida::NetworkSettings::defaultSettings().networkType = Zida::NetworkSettings::Online;
}

std::unique_ptr<ContentItemData> Jobs::job(Zida::ContentItem& item, ContentItemData::AccessType access)
{
    auto data = std::make_unique<ContentItemData>(&item, access);
    data->statusChanged += Poco::delegate(&log, &StatusLog::onStatus);
    return data;
}

void Jobs::runToEnd(ContentItemData& data)
{
    data.prepare();
    // A failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_TRUE(awaitFinal());
}

bool Jobs::awaitFinal()
{
    const auto isLast = [](int status) { return status == 10 || status == 11 || status == 12 || status == 13; };
    return VornTest::waitUntil([&] {
        const auto seen = log.statuses();
        return !seen.empty() && isLast(seen.back());
    });
}

} // namespace PrepTest
