#pragma once

#include <Poco/Exception.h>

#include <unistd.h>

namespace Zida {

// For a constructor that opened two descriptors it cannot work without: if
// either failed, both are given back and the constructor fails with the
// message.
inline void requireDescriptors(int first, int second, const char* message)
{
    if (first >= 0 && second >= 0)
        return;
    if (first >= 0)
        ::close(first);
    if (second >= 0)
        ::close(second);
    throw Poco::SystemException(message);
}

} // namespace Zida
