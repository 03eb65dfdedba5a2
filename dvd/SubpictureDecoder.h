#pragma once

#include <stdint.h>

// Converts one palette entry from Y, Cr, Cb to red, green and blue.
void YUVToRGB(int y, int cr, int cb, unsigned char* r, unsigned char* g, unsigned char* b);

// Decodes one DVD-Video sub-picture unit (run-length coded menu graphics or
// subtitles) into a 720-pixel-wide RGBA bitmap, one display control sequence
// at a time, and redraws it with a menu button's highlight colours.
// Damaged units never make it read or write outside its own buffers.
class CSubpictureDecoder {
public:
    enum {
        kMaxUnitSize = 65536,
        kRowStride = 720,
        kMaxRows = 576 + 5 + 1,
        kMaxColourChanges = 256
    };

    // startTime in units of 100 ns on the title's timeline.
    CSubpictureDecoder(const unsigned char* unit, int length, bool pal, int64_t startTime);

    void PrepareSubtitle(const unsigned char* unit, int length, bool pal, int64_t startTime);
    // 16 entries of Y, Cr, Cb and an unused byte.
    void SetPalette(const unsigned char* palette);

    // Milliseconds of the next display event; -2 without a unit, -1 when
    // the unit has no further control sequence.
    int GetNextEventTimestamp();
    // Processes the next control sequence. False when there is none;
    // otherwise the bitmap, its width and height, and the display-on flag.
    bool ProceedToNextSubpic(unsigned char** pixels, int* width, int* height);

    void SetHighlightColors(const int* colours, const int* contrasts);
    void SetButtonArea(int firstColumn, int firstLine, int lastColumn, int lastLine);
    void DisplayFullSubpic();

    int DecodeSubtitle();
    int DecompressSubpicture();

private:
    struct ColourChange {
        int startLine, endLine, startColumn;
        int colour[4];
        int alpha[4];
    };

    void ReadDisplayArea();
    void ReadColourChanges();
    void DrawLine(int y);
    bool InButton(int x, int y) const;
    // The pixel of the given type at (x, y) under the colour change that
    // applies there (null for none).
    unsigned PixelValue(int type, int x, int y, const ColourChange* change) const;

    // Byte reads at the read position; bytes past the unit read as zero.
    int getbytespu();
    int getwordspu();
    int ByteAt(int offset) const;

    // Bit reader over the pixel data.
    void initbitsspu(int offset);
    unsigned showbitsspu(int n) const;
    unsigned getbitsspu(int n);
    void flushbitsspu(int n);
    void AlignBits();

    int pictureHeight;
    int colour[4];
    int highlightColour[4];
    int alpha[4];
    int highlightAlpha[4];
    bool unitLoaded;
    bool decoded;
    ColourChange colourChanges[kMaxColourChanges];
    int colourChangeCount;
    int lastSequence;
    int nextSequence;
    int fieldOffset[2];
    int areaFirstColumn, areaLastColumn, areaFirstLine, areaLastLine;
    int readPosition;
    unsigned char palette[16][3];
    int64_t startTime;
    int linesToDraw;
    bool buttonAreaAtLastRedraw;
    // The bitmap has been made transparent once; lines drawnFirstLine to
    // drawnLastLine may hold pixels of the last drawing, all others are
    // transparent.
    bool bitmapCleared;
    int drawnFirstLine, drawnLastLine;
    int lineWidth[kMaxRows];
    int lineFirstColumn[kMaxRows];
    bool displayOn;
    int buttonFirstColumn, buttonLastColumn, buttonFirstLine, buttonLastLine;
    int bitPosition;
    int unitLength;
    unsigned char bitmap[kRowStride * kMaxRows * 4];
    unsigned char unitBytes[kMaxUnitSize];
};
