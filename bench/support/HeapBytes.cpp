/*
 * Takes the place of the C allocation functions for the process: the work still goes to glibc,
 * while two shared atomic totals follow the usable size of the blocks. A block is measured after
 * glibc hands it out and before it goes back, since its size can be read only while it is live.
 * The totals move only between start() and stop().
 */
#include "support/HeapBytes.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <malloc.h>

// glibc's own allocator, which the functions below stand in front of.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void* __libc_valloc(std::size_t size);
void* __libc_pvalloc(std::size_t size);
void __libc_free(void* block);
}

namespace {

// Lock-free and without static constructors: the heap is used before main.
std::atomic<bool> counting{false};
std::atomic<long long> current{0};
std::atomic<long long> peak{0};

void taken(void* block)
{
    if (!block || !counting.load(std::memory_order_relaxed))
        return;
    const auto bytes = static_cast<long long>(malloc_usable_size(block));
    // fetch_add returns the old total, so bytes is added again: 100 held and 50 taken gives 150.
    const long long now = current.fetch_add(bytes) + bytes;
    long long most = peak.load(std::memory_order_relaxed);
    // A failed exchange reloads most, so the loop ends once another thread has stored a peak at
    // least as high.
    while (now > most && !peak.compare_exchange_weak(most, now)) {
    }
}

void given(void* block)
{
    if (block && counting.load(std::memory_order_relaxed))
        current.fetch_sub(static_cast<long long>(malloc_usable_size(block)));
}

} // namespace

extern "C" {

void* malloc(std::size_t size)
{
    void* block = __libc_malloc(size);
    taken(block);
    return block;
}

void* calloc(std::size_t count, std::size_t size)
{
    void* block = __libc_calloc(count, size);
    taken(block);
    return block;
}

void* realloc(void* block, std::size_t size)
{
    // Subtracted first, because the old block may be gone after the call.
    given(block);
    void* moved = __libc_realloc(block, size);
    // A failed realloc leaves the block as it was.
    taken(moved || size == 0 ? moved : block);
    return moved;
}

void free(void* block)
{
    given(block);
    __libc_free(block);
}

void* memalign(std::size_t alignment, std::size_t size)
{
    void* block = __libc_memalign(alignment, size);
    taken(block);
    return block;
}

void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    // memalign already counts the block; calling taken() here would count it twice.
    return memalign(alignment, size);
}

int posix_memalign(void** result, std::size_t alignment, std::size_t size)
{
    // With 8-byte pointers, 24 passes the first test but fails the second (24 & 23 is 16).
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* block = memalign(alignment, size);
    if (!block)
        return ENOMEM;
    *result = block;
    return 0;
}

void* valloc(std::size_t size)
{
    void* block = __libc_valloc(size);
    taken(block);
    return block;
}

void* pvalloc(std::size_t size)
{
    void* block = __libc_pvalloc(size);
    taken(block);
    return block;
}

} // extern "C"

namespace VornBench {

void HeapBytes::start()
{
    counting = false;
    current = 0;
    peak = 0;
    counting = true;
}

void HeapBytes::stop()
{
    // The totals keep their values for reading afterwards.
    counting = false;
}

double HeapBytes::currentMegabytes()
{
    return static_cast<double>(current.load()) / (1024 * 1024);
}

double HeapBytes::peakMegabytes()
{
    return static_cast<double>(peak.load()) / (1024 * 1024);
}

} // namespace VornBench
