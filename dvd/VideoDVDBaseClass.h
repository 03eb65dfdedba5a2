#pragma once

#include "dvd/IfoTypes.h"

// Stateless helpers over DVD-Video data: playback-time conversions and the
// debug text of navigation commands.
class CVideoDVDBaseClass {
public:
    // Frames of a playback time (rate 25, 30, or 1 when the rate bits give none).
    static int PGC_PB_TM2FrameCount(const _PGC_PB_TM* time);
    // Milliseconds: frames x 40 at 25 fps, otherwise frames x 1001 / 30.
    static int PGC_PB_TM2Milliseconds(const _PGC_PB_TM* time);
    // Writes `frames` into `time`. A rate of 25 or 30 also sets the rate bits;
    // 0 takes the rate from the rate bits already there; others are used as given.
    static void FrameCount2PGC_PB_TM(int frames, int rate, _PGC_PB_TM* time);

    // One line of debug text for an 8-byte command, at most `size` bytes with
    // the terminating zero. This variant's JumpSS line omits the title set.
    static void DisassembleInstruction(const unsigned char* command, char* text, int size);
};
