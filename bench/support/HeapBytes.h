#pragma once

namespace VornBench {

// The bytes this process takes from the C heap and gives back while
// counting: every block of malloc and its family (C++'s new, SQLite's and
// the JSON parser's allocations all come through it), at its usable size.
// The count is of the heap's blocks, not of resident pages: what a piece of
// work held, without the allocator's free space between blocks, which
// depends on what came before it. Linking this in puts the process's
// malloc family behind it.
class HeapBytes {
public:
    // Counts from now on, from zero.
    static void start();
    // Stops counting.
    static void stop();
    // What was taken and not given back since start(); less than zero when
    // more blocks from before were freed than were taken.
    static double currentMegabytes();
    // The most currentMegabytes() was since start().
    static double peakMegabytes();
};

} // namespace VornBench
