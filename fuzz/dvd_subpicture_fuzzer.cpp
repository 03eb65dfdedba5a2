// Feeds arbitrary bytes to the sub-picture decoder as one unit and walks all
// its display events, with and without a highlighted button.
#include "dvd/SubpictureDecoder.h"

#include <stddef.h>
#include <stdint.h>

#include <new>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const bool pal = size > 0 && (data[0] & 1);
    // A fresh decoder per input, in storage kept for the run: the decoder
    // holds a whole picture (1.7 MB), and a new allocation of that size per
    // input cost more than the decoding itself. The constructor sets every
    // member; the bitmap is cleared before its first drawing.
    alignas(CSubpictureDecoder) static unsigned char storage[sizeof(CSubpictureDecoder)];
    CSubpictureDecoder* const decoder = new (storage) CSubpictureDecoder(data, int(size), pal, 0);
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    for (int event = 0; event < 6 && decoder->GetNextEventTimestamp() >= 0; ++event) {
        decoder->ProceedToNextSubpic(&pixels, &width, &height);
        if (event == 1)
            decoder->SetButtonArea(size > 1 ? data[1] : 0, 2, 700, size > 2 ? data[2] * 3 : 500);
    }
    decoder->DisplayFullSubpic();
    decoder->~CSubpictureDecoder();
    return 0;
}
