#pragma once

#include "manager/ContentManagerTaskHelper.h"

#include <Poco/Event.h>

#include <atomic>
#include <string>

namespace VornTest {

// Follows one task of a manager the way a dialog does and lets the test
// wait for its end.
class TaskWaiter : public Zida::ContentManagerTaskHelper {
public:
    TaskWaiter(Zida::ContentManager& manager, const std::string& taskName);
    ~TaskWaiter() override;

    void onTargetTaskStarted() override;
    void onTargetTaskFinished() override;

    // Waits (a generous while, so that a fault fails instead of hanging) for
    // the next end of the followed task; true when it ended.
    bool waitForEnd();

    std::atomic<int> started{0};
    std::atomic<int> finished{0};

private:
    Poco::Event ended{Poco::Event::EVENT_AUTORESET};
};

} // namespace VornTest
