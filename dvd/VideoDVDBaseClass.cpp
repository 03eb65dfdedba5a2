/*
 * Converts between BCD playback times and frame counts or milliseconds, and forwards command text
 * to DVDCommandText. The top two bits of frame_u select the rate and the lower six hold the frame
 * number in BCD.
 */
#include "dvd/VideoDVDBaseClass.h"

#include "dvd/CommandText.h"

namespace {

int Bcd(unsigned char value) { return (value >> 4) * 10 + (value & 0x0F); }
// Digits above the tens are dropped: 59 becomes 0x59, but 123 becomes 0x23.
unsigned char ToBcd(int value) { return (unsigned char)(((value / 10) % 10) << 4 | (value % 10)); }

int RateOf(const _PGC_PB_TM* time)
{
    switch (time->frame_u >> 6) {
    case 1:
        return 25;
    case 3:
        return 30;
    default:
        return 1;
    }
}

int SecondsOf(const _PGC_PB_TM* time)
{
    return 3600 * Bcd(time->hour) + 60 * Bcd(time->minute) + Bcd(time->second);
}

} // namespace

int CVideoDVDBaseClass::PGC_PB_TM2FrameCount(const _PGC_PB_TM* time)
{
    if (!time)
        return 0;
    return RateOf(time) * SecondsOf(time) + 10 * ((time->frame_u >> 4) & 3) + (time->frame_u & 0x0F);
}

int CVideoDVDBaseClass::PGC_PB_TM2Milliseconds(const _PGC_PB_TM* time)
{
    if (!time)
        return 0;
    // From about 20 hours at 30 fps, frames * 1001 no longer fits in 32 bits, hence the wider
    // type.
    long long frames = PGC_PB_TM2FrameCount(time);
    if ((time->frame_u >> 6) == 1)
        return (int)(frames * 40);
    // One hour at 30 is 108000 frames, and 108000 * 1001 / 30 gives 3603600 ms.
    return (int)(frames * 1001 / 30);
}

void CVideoDVDBaseClass::FrameCount2PGC_PB_TM(int frames, int rate, _PGC_PB_TM* time)
{
    if (!time)
        return;
    unsigned char rateBits = time->frame_u & 0xC0;
    if (rate == 25)
        rateBits = 0x40;
    else if (rate == 30)
        rateBits = 0xC0;
    else if (rate == 0)
        // With no rate in the time either, one frame per second is the only
        // rate that does not divide by zero.
        rate = rateBits == 0x40 ? 25 : (rateBits == 0xC0 ? 30 : 1);
    if (rate < 0 || frames < 0)
        return;
    // For example, 2712 frames at 25 are 108 seconds and 12 frames: minute 0x01, second 0x48 and
    // frame_u 0x40 | 0x10 | 2 = 0x52.
    int seconds = frames / rate;
    int frame = frames % rate;
    time->hour = ToBcd(seconds / 3600);
    time->minute = ToBcd((seconds / 60) % 60);
    time->second = ToBcd(seconds % 60);
    time->frame_u = (unsigned char)(rateBits | (((frame / 10) & 3) << 4) | (frame % 10));
}

void CVideoDVDBaseClass::DisassembleInstruction(const unsigned char* command, char* text, int size)
{
    DVDCommandText::Disassemble(command, text, size, false);
}
