#pragma once

namespace Platform {

// A pipeline calls its owner back on GStreamer's streaming threads. Those
// threads are started by the owner's state change and are all stopped when
// the pipeline is back in NULL: GStreamer orders both with GLib's mutexes
// and conditions, which are futexes inside libglib that ThreadSanitizer
// does not see. Under that tool these marks state exactly that ordering, so
// that what the owner wrote before starting the pipeline, or reads after
// stopping it, is not reported against the callbacks; whatever else the two
// sides share stays judged. In other builds they do nothing.
class PipelineHandOver {
public:
    // The owner, before a state change that starts streaming.
    void starting();
    // The owner, once the pipeline has been set to NULL.
    void stopped();

    // Brackets one callback on a streaming thread.
    class Callback {
    public:
        explicit Callback(PipelineHandOver& handOver);
        ~Callback();
        Callback(const Callback&) = delete;
        Callback& operator=(const Callback&) = delete;

    private:
        PipelineHandOver& _handOver;
    };

private:
    // Two marks, so that callbacks on different streaming threads are not
    // ordered against each other: only the owner releases the first and only
    // the owner acquires the second.
    char _started = 0;
    char _finished = 0;
};

} // namespace Platform
