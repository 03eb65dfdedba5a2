#pragma once

#include <functional>

namespace Zida {

// Keeps the library's observers from running while the publishing thread
// holds one of the library's locks: an observer that takes a lock of its
// own (the window's item list does) while a thread that waits for that lock
// holds the library's would deadlock with it. A thread opens a hold before
// it takes such a lock; what it publishes meanwhile waits, in the order
// published, until its outermost hold ends after the lock is released.
// Holds are per thread: other threads publish as usual.
class PublicationHold {
public:
    PublicationHold();
    // The outermost hold delivers what waited, on this thread.
    ~PublicationHold();

    PublicationHold(const PublicationHold&) = delete;
    PublicationHold& operator=(const PublicationHold&) = delete;

    // Runs the publication now when this thread holds nothing, else when
    // its outermost hold ends. A publication that throws is logged and the
    // others still run.
    static void publish(std::function<void()> publication);
};

} // namespace Zida
