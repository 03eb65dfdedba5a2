#pragma once

#include <mutex>

namespace Zida {

// The locks that locked values and pointers share, one picked by a value's
// address: a catalogue item holds a dozen such values, and a mutex of its
// own in each made up a third of an item's size, which a load of a large
// catalogue paid for in fresh memory. Whoever holds one of these locks
// only copies, swaps or looks at its value, and takes none of them again,
// so that two values on the same lock can never wait for each other.
class ValueLocks {
public:
    static std::mutex& of(const void* value);
};

} // namespace Zida
