#pragma once

#include <Poco/Timestamp.h>

#include <functional>

namespace Zida {

// The time now. What measures spans of time takes one, so that it can be
// given a clock of its own in place of the system's.
using Clock = std::function<Poco::Timestamp()>;

inline Poco::Timestamp systemTime()
{
    return Poco::Timestamp();
}

} // namespace Zida
