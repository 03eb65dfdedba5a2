#pragma once

#include "PrepFixture.h"

#include "files/ContentItemData.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace PrepTest {

// Records the statuses of one job; an optional reaction runs on the job
// thread for each status.
class StatusLog {
public:
    void onStatus(const void*, const Zida::ContentItemData::Status& status);
    // Waits (bounded) until the status has been published.
    bool awaitStatus(Zida::ContentItemData::Status status);
    std::vector<int> statuses();

    std::function<void(Zida::ContentItemData::Status)> react;

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Zida::ContentItemData::Status> seen;
};

// Preparation jobs of items of the library whose statuses are logged; the
// network type is online again after each test.
class Jobs : public Library {
protected:
    ~Jobs() override;

    std::unique_ptr<Zida::ContentItemData> job(Zida::ContentItem& item, Zida::ContentItemData::AccessType access);
    // Runs the job to one of its final statuses.
    void runToEnd(Zida::ContentItemData& data);
    // Waits (bounded) until the last status logged is 10 or a final one.
    bool awaitFinal();

    StatusLog log;
};

} // namespace PrepTest
