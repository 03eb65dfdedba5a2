#pragma once

#include <gst/gst.h>

namespace Platform {

// Tells which of a pipeline's "state reached" messages belong to the last
// flushing seek asked for. The bus hands its messages over later, on the
// main loop: the one that ends a pause, posted just before a flush, came
// after the flush had begun and was taken for its end, and the position
// then asked of the still flushing pipeline read 0. A mark posted to the
// bus before each flush orders them: what comes before the last mark is
// older than the flush.
class FlushMarks {
public:
    // Marks the bus before a flushing seek is sent.
    void flushing(GstBus* bus, GstObject* source);
    // Takes a mark off the bus; other messages are left alone.
    void passed(GstMessage* message);
    // Whether the bus has handed over the mark of the last flush asked for.
    bool caughtUp() const;
    // The bus was flushed, and the marks on it with everything else.
    void forget();

private:
    unsigned _posted = 0;
    unsigned _passed = 0;
};

} // namespace Platform
