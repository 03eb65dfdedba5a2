#include "support/Polling.h"

#include <Poco/Thread.h>
#include <Poco/Timestamp.h>

namespace VornTest {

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
