/*
 * Pairs a release with an acquire on each mark's address, one pair for each direction between
 * owner and callbacks; the marks' values are never read.
 */
#include "Platform/Media/PipelineHandOver.h"

#ifdef __SANITIZE_THREAD__
#include <sanitizer/tsan_interface.h>
#endif

namespace Platform {

namespace {

void release(char* mark)
{
#ifdef __SANITIZE_THREAD__
    __tsan_release(mark);
#else
    (void)mark;
#endif
}

void acquire(char* mark)
{
#ifdef __SANITIZE_THREAD__
    __tsan_acquire(mark);
#else
    (void)mark;
#endif
}

} // namespace

void PipelineHandOver::starting()
{
    release(&_started);
}

void PipelineHandOver::stopped()
{
    acquire(&_finished);
}

PipelineHandOver::Callback::Callback(PipelineHandOver& handOver)
    : _handOver(handOver)
{
    acquire(&_handOver._started);
}

PipelineHandOver::Callback::~Callback()
{
    // Covers only what the callback did before this destructor, so construct the bracket first in
    // the callback.
    release(&_handOver._finished);
}

} // namespace Platform
