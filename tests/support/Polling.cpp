#include "support/Polling.h"

#include <Poco/Thread.h>
#include <Poco/Timestamp.h>

#include <algorithm>
#include <cstdlib>

namespace VornTest {

int machineWaitSeconds()
{
    const char* scale = std::getenv("VORN_TEST_WAIT_SCALE");
    // A scale that is no number, or below one, leaves the bound as it is.
    const double factor = scale ? std::max(1.0, std::atof(scale)) : 1.0;
    return static_cast<int>(VORN_MACHINE_WAIT_SECONDS * factor);
}

bool waitUntil(const std::function<bool()>& condition, int seconds)
{
    const Poco::Timestamp started;
    while (!condition()) {
        if (started.isElapsed(Poco::Timestamp::TimeDiff(seconds) * Poco::Timestamp::resolution()))
            return false;
        Poco::Thread::sleep(5);
    }
    return true;
}

} // namespace VornTest
