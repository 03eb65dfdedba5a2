#pragma once

#include "files/ValueLocks.h"

#include <Poco/SharedPtr.h>

#include <cstddef>
#include <mutex>

namespace Zida {

// A shared pointer that several threads may read and replace at once: every
// read hands out a copy taken under a lock, so a reader keeps the object
// alive for as long as it uses it, even when another thread lets go of it
// meanwhile. `p->f()` holds such a copy for the call; code that looks at
// the object more than once takes one copy first
// (`const Poco::SharedPtr<T> current = p;`) and uses only that.
template <class T>
class LockedSharedPtr {
public:
    using Ptr = Poco::SharedPtr<T>;

    LockedSharedPtr() = default;
    LockedSharedPtr(const LockedSharedPtr&) = delete;
    LockedSharedPtr& operator=(const LockedSharedPtr&) = delete;

    LockedSharedPtr& operator=(const Ptr& other)
    {
        Ptr previous = other;
        {
            std::lock_guard<std::mutex> lock(ValueLocks::of(this));
            _ptr.swap(previous);
        }
        // The old object may go here: never under the lock, since its
        // destructor may read this pointer again.
        return *this;
    }

    LockedSharedPtr& operator=(std::nullptr_t) { return *this = Ptr(); }

    Ptr load() const
    {
        std::lock_guard<std::mutex> lock(ValueLocks::of(this));
        return _ptr;
    }

    operator Ptr() const { return load(); }
    Ptr operator->() const { return load(); }
    explicit operator bool() const { return !load().isNull(); }
    bool operator!() const { return load().isNull(); }

private:
    Ptr _ptr;
};

} // namespace Zida
