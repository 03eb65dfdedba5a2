/*
 * Turns a job's counters into a percentage and raises its cancel flag.
 */
#include "files/StatusSource.h"

namespace Zida {

int StatusSource::progress() const
{
    // Read once, so the zero test and the division see the same value.
    const std::uint64_t max = maximum.load();
    return max == 0 ? 0 : static_cast<int>(current.load() * 100 / max);
}

void StatusSource::cancel()
{
    cancelled = true;
}

} // namespace Zida
