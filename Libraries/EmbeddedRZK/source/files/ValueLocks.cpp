#include "files/ValueLocks.h"

#include <cstddef>
#include <cstdint>

namespace Zida {

namespace {

// A cache line each, so that threads on different locks do not slow each
// other down.
struct alignas(64) PaddedMutex {
    std::mutex mutex;
};

constexpr int LOCK_BITS = 8;
PaddedMutex locks[std::size_t{1} << LOCK_BITS];

} // namespace

std::mutex& ValueLocks::of(const void* value)
{
    // Fibonacci hashing spreads the neighbouring members of one item over
    // different locks.
    const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(value));
    return locks[((address >> 3) * 0x9E3779B97F4A7C15ull) >> (64 - LOCK_BITS)].mutex;
}

} // namespace Zida
