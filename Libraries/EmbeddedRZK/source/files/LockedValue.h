#pragma once

#include "files/ValueLocks.h"

#include <mutex>
#include <utility>

namespace Zida {

// A value that several threads may read and replace at once: every read
// hands out a copy taken under a lock, every write replaces the whole
// value. Code that changes part of it builds the new value from one copy
// and assigns it.
template <class T>
class LockedValue {
public:
    LockedValue() = default;
    explicit LockedValue(T value)
        : _value(std::move(value))
    {
    }
    LockedValue(const LockedValue&) = delete;
    LockedValue& operator=(const LockedValue&) = delete;

    LockedValue& operator=(T value)
    {
        {
            std::lock_guard<std::mutex> lock(ValueLocks::of(this));
            std::swap(_value, value);
        }
        // The previous value goes here, outside the lock.
        return *this;
    }

    T load() const
    {
        std::lock_guard<std::mutex> lock(ValueLocks::of(this));
        return _value;
    }

    operator T() const { return load(); }

    // What fn makes of the value, run under the lock: for a look at part of
    // a value too large to copy each time. fn must neither block nor touch
    // any locked value or pointer: the lock is shared with other values.
    template <class Fn>
    auto with(Fn&& fn) const
    {
        std::lock_guard<std::mutex> lock(ValueLocks::of(this));
        return fn(static_cast<const T&>(_value));
    }

private:
    T _value{};
};

} // namespace Zida
