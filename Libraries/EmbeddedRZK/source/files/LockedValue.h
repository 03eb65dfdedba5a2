#pragma once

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
            std::lock_guard<std::mutex> lock(_mutex);
            std::swap(_value, value);
        }
        // The previous value goes here, outside the lock.
        return *this;
    }

    T load() const
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _value;
    }

    operator T() const { return load(); }

    // What fn makes of the value, run under the lock: for a look at part of
    // a value too large to copy each time. fn must neither block nor touch
    // this value again.
    template <class Fn>
    auto with(Fn&& fn) const
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return fn(static_cast<const T&>(_value));
    }

private:
    // The standard mutex starts without a call: a catalogue item holds a
    // dozen of these, and making Poco's mutexes for the items a load
    // creates took some 2.5 % of the load's instructions.
    mutable std::mutex _mutex;
    T _value{};
};

} // namespace Zida
