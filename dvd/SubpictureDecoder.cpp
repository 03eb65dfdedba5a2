/*
 * Turns a run-length coded sub-picture unit into RGBA pixels. PrepareSubtitle copies the unit and
 * finds its first control sequence; each DecodeSubtitle call then runs one sequence, which sets
 * colours, contrasts, the display area and the field offsets, and redraws at the end if needed.
 * DecompressSubpicture always decodes again from the stored unit, so a change of button area can
 * repaint the picture without new input. Reads go through ByteAt, which yields zero outside the
 * unit. Palette, colours, highlight and bitmap carry over from one unit to the next.
 */
#include "dvd/SubpictureDecoder.h"

#include <string.h>

namespace {

// Y, Cr, Cb of the palette used until the title's own palette is set.
const unsigned char kDefaultPalette[16 * 4] = {
    0x51, 0xF0, 0x5A, 0, 0x80, 0xC4, 0x49, 0, 0x9D, 0xB9, 0x33, 0, 0xBE, 0xA1, 0x1C, 0,
    0x9B, 0x7C, 0x3D, 0, 0x7C, 0x63, 0x55, 0, 0x91, 0x22, 0x36, 0, 0xAA, 0x10, 0xA6, 0,
    0x29, 0x6E, 0xF0, 0, 0x2E, 0x9E, 0x9C, 0, 0x50, 0xD5, 0x8E, 0, 0xEB, 0x80, 0x80, 0,
    0xAA, 0x80, 0x80, 0, 0x7E, 0x80, 0x80, 0, 0x53, 0x80, 0x80, 0, 0x10, 0x80, 0x80, 0,
};

// Red, green and blue 128 with alpha 0, in memory order.
const unsigned kTransparentFill = 0x00808080u;

// Bounds both the offset of a control sequence and the position from which its commands are read.
const int kLastSequenceOffset = 64999;
const int kPictureColumns = 720;

int ClampColour(float value)
{
    // The conversion truncates, so 0.5 gives 127; results outside 0 to 255 are clamped below.
    const int v = static_cast<int>(value * 255.0);
    if (v >= 256)
        return 255;
    return v <= 0 ? 0 : v;
}

// Writes one 32-bit pixel value into columns [first, end) of a row: a
// short span (most runs of a picture are) pixel by pixel, a long one by
// doubling the filled part with each copy.
void FillPixels(unsigned char* row, int first, int end, unsigned value = kTransparentFill)
{
    if (end <= first)
        return;
    unsigned char* start = row + 4 * first;
    const size_t total = 4 * static_cast<size_t>(end - first);
    // Spans under 16 pixels are written completely by the first loop; longer ones get one pixel as
    // a seed for the doubling.
    const size_t single = total < 64 ? total : 4;
    for (size_t done = 0; done < single; done += 4)
        memcpy(start + done, &value, 4);
    for (size_t done = single; done < total;) {
        // The source is the filled part, so n never exceeds done and the two ranges cannot
        // overlap. For 20 pixels (80 bytes) the copies are 4, 8, 16, 32 and 16 bytes.
        const size_t n = done < total - done ? done : total - done;
        memcpy(start + done, start, n);
        done += n;
    }
}

int Clamp(int value, int low, int high)
{
    return value < low ? low : (value > high ? high : value);
}

} // namespace

void YUVToRGB(int y, int cr, int cb, unsigned char* r, unsigned char* g, unsigned char* b)
{
    // Luma 16 to 235 maps to 0 to 1, and chroma is centred on 128. Y 235 with both chroma values
    // at 128 gives 255 for all three colours.
    const float yf = (y - 16) / 219.0f;
    const float crf = (cr - 128) / 224.0f;
    const float cbf = (cb - 128) / 224.0f;
    const float red = static_cast<float>(yf + 1.4017 * crf - 0.000927 * cbf);
    const float green = static_cast<float>(yf - 0.71417 * crf - 0.3436954 * cbf);
    const float blue = static_cast<float>(yf + 0.00099 * crf + 1.77216 * cbf);
    *r = static_cast<unsigned char>(ClampColour(red));
    *g = static_cast<unsigned char>(ClampColour(green));
    *b = static_cast<unsigned char>(ClampColour(blue));
}

CSubpictureDecoder::CSubpictureDecoder(const unsigned char* unit, int length, bool pal, int64_t start)
{
    memset(colour, 0, sizeof(colour));
    memset(highlightColour, 0, sizeof(highlightColour));
    memset(alpha, 0, sizeof(alpha));
    memset(highlightAlpha, 0, sizeof(highlightAlpha));
    SetPalette(kDefaultPalette);
    unitLoaded = false;
    decoded = false;
    displayOn = false;
    buttonAreaAtLastRedraw = false;
    // A first column of -1 means that no button is highlighted.
    buttonFirstColumn = buttonLastColumn = buttonFirstLine = buttonLastLine = -1;
    bitmapCleared = false;
    drawnFirstLine = 0;
    drawnLastLine = -1;
    PrepareSubtitle(unit, length, pal, start);
}

// Resets what belongs to one unit. The drawn line range is kept, so the next drawing can clear
// what the previous unit left in the bitmap.
void CSubpictureDecoder::PrepareSubtitle(const unsigned char* unit, int length, bool pal, int64_t start)
{
    pictureHeight = pal ? 576 : 480;
    startTime = start;
    unitLength = 0;
    colourChangeCount = 0;
    lastSequence = -1;
    fieldOffset[0] = fieldOffset[1] = 0;
    areaFirstColumn = areaLastColumn = areaFirstLine = areaLastLine = 0;
    linesToDraw = pictureHeight;
    memset(lineWidth, 0, sizeof(lineWidth));
    memset(lineFirstColumn, 0, sizeof(lineFirstColumn));
    readPosition = 0;
    bitPosition = 0;
    // A unit larger than the format allows is not taken at all.
    unitLoaded = unit && length > 0 && length <= kMaxUnitSize;
    if (!unitLoaded) {
        nextSequence = 0;
        return;
    }
    memcpy(unitBytes, unit, length);
    unitLength = length;
    getwordspu(); // the unit size; the length handed in bounds every read
    // The second word of the unit is the offset of its first control sequence.
    nextSequence = getwordspu();
}

void CSubpictureDecoder::SetPalette(const unsigned char* entries)
{
    for (int i = 0; i < 16; ++i)
        YUVToRGB(entries[4 * i], entries[4 * i + 1], entries[4 * i + 2], &palette[i][0], &palette[i][1], &palette[i][2]);
}

int CSubpictureDecoder::ByteAt(int offset) const
{
    // Every read of the unit ends here, so damaged offsets produce zeros instead of reads outside
    // unitBytes.
    return offset >= 0 && offset < unitLength ? unitBytes[offset] : 0;
}

int CSubpictureDecoder::getbytespu()
{
    return ByteAt(readPosition++);
}

int CSubpictureDecoder::getwordspu()
{
    // The high byte needs its own statement: both calls advance readPosition, and the operands of
    // | have no fixed evaluation order.
    const int high = getbytespu();
    return (high << 8) | getbytespu();
}

void CSubpictureDecoder::initbitsspu(int offset)
{
    bitPosition = offset * 8;
}

unsigned CSubpictureDecoder::showbitsspu(int n) const
{
    // At most 16 bits: they lie in the three bytes from the current one.
    const int byte = bitPosition >> 3;
    const unsigned window = (static_cast<unsigned>(ByteAt(byte)) << 16) | (static_cast<unsigned>(ByteAt(byte + 1)) << 8)
        | static_cast<unsigned>(ByteAt(byte + 2));
    // The shift drops the bits after the wanted ones and the mask those before. At bit 12 with n =
    // 16, the window starts at byte 1 and is shifted right by 24 - 4 - 16 = 4.
    return (window >> (24 - (bitPosition & 7) - n)) & ((1u << n) - 1);
}

unsigned CSubpictureDecoder::getbitsspu(int n)
{
    const unsigned value = showbitsspu(n);
    flushbitsspu(n);
    return value;
}

void CSubpictureDecoder::flushbitsspu(int n)
{
    bitPosition += n;
}

void CSubpictureDecoder::AlignBits()
{
    // Rounds up to a whole byte: 12 becomes 16, while 16 stays as it is.
    bitPosition = (bitPosition + 7) & ~7;
}

int CSubpictureDecoder::GetNextEventTimestamp()
{
    if (!unitLoaded)
        return -2;
    // The last sequence links to itself, so once it has run nextSequence equals lastSequence.
    if (nextSequence > kLastSequenceOffset || nextSequence == lastSequence)
        return -1;
    // The delay counts units of 1024/90000 s, and the 64-bit type keeps the product from
    // overflowing. With a start of 0, a delay of 100 becomes 11377777 units of 100 ns, returned as
    // 1137 ms.
    const int64_t delay = (ByteAt(nextSequence) << 8) | ByteAt(nextSequence + 1);
    return static_cast<int>((delay * 1024000 / 9 + startTime) / 10000);
}

bool CSubpictureDecoder::ProceedToNextSubpic(unsigned char** pixels, int* width, int* height)
{
    // The outputs stay untouched when there is no sequence to run. They are filled in when the
    // display is off, although the result is false then too.
    if (DecodeSubtitle() != 0)
        return false;
    *pixels = bitmap;
    *width = kRowStride;
    *height = pictureHeight;
    return displayOn;
}

// Stores the colours without redrawing. Call it before SetButtonArea, which repaints only when the
// area differs from the current one.
void CSubpictureDecoder::SetHighlightColors(const int* colours, const int* contrasts)
{
    for (int i = 0; i < 4; ++i) {
        highlightColour[i] = colours[i] & 15;
        // Multiplying by 17 spreads a contrast of 0 to 15 evenly over 0 to 255.
        highlightAlpha[i] = (contrasts[i] & 15) * 17;
    }
}

void CSubpictureDecoder::SetButtonArea(int firstColumn, int firstLine, int lastColumn, int lastLine)
{
    if (firstColumn == buttonFirstColumn && firstLine == buttonFirstLine && lastColumn == buttonLastColumn
        && lastLine == buttonLastLine)
        return;
    buttonFirstColumn = firstColumn;
    buttonFirstLine = firstLine;
    buttonLastColumn = lastColumn;
    buttonLastLine = lastLine;
    DecompressSubpicture();
}

void CSubpictureDecoder::DisplayFullSubpic()
{
    if (buttonFirstColumn < 0)
        return;
    buttonFirstColumn = buttonLastColumn = buttonFirstLine = buttonLastLine = -1;
    DecompressSubpicture();
}

int CSubpictureDecoder::DecodeSubtitle()
{
    if (!unitLoaded)
        return -2;
    if (nextSequence > kLastSequenceOffset || nextSequence == lastSequence)
        return -1;
    // Recorded before the link is read, so that a sequence pointing to itself is recognised as the
    // last on the next call.
    lastSequence = nextSequence;
    readPosition = nextSequence;
    getwordspu(); // the delay; its time was given by GetNextEventTimestamp
    nextSequence = getwordspu();

    bool redraw = false;
    while (readPosition <= kLastSequenceOffset) {
        // Past the unit every byte reads as zero, the command that turns
        // the display on; the rest of the loop could only repeat it.
        if (readPosition >= unitLength) {
            displayOn = true;
            redraw = true;
            break;
        }
        const int command = getbytespu();
        if (command == 0xFF)
            break;
        switch (command) {
        case 0x00:
        case 0x01:
            displayOn = true;
            redraw = true;
            break;
        case 0x02:
            // A menu keeps its picture while a button is highlighted.
            if (!buttonAreaAtLastRedraw)
                displayOn = false;
            break;
        case 0x03:
        case 0x04: {
            const int value = getwordspu();
            for (int type = 0; type < 4; ++type) {
                // Type 0 sits in the lowest nibble: 0x4F21 gives types 0 to 3 the values 1, 2, 15
                // and 4.
                const int nibble = (value >> (4 * type)) & 15;
                if (command == 0x03)
                    colour[type] = nibble;
                else
                    alpha[type] = nibble * 17;
            }
            redraw = true;
            break;
        }
        case 0x05:
            ReadDisplayArea();
            redraw = true;
            break;
        case 0x06:
            // The first offset is for the even lines and the second for the odd ones. This command
            // does not ask for a redraw by itself.
            fieldOffset[0] = getwordspu();
            fieldOffset[1] = getwordspu();
            break;
        case 0x07:
            ReadColourChanges();
            redraw = true;
            break;
        default:
            break;
        }
    }
    // Drawing waits until all commands are read, so their order within the sequence does not
    // matter to the picture.
    if (redraw) {
        decoded = true;
        DecompressSubpicture();
    }
    return 0;
}

void CSubpictureDecoder::ReadDisplayArea()
{
    int b[6];
    for (int i = 0; i < 6; ++i)
        b[i] = getbytespu();
    // Three bytes hold two 12-bit values, of which 10 bits are used: 00 02 CF gives first column 0
    // and last column 719.
    areaFirstColumn = Clamp(((b[0] << 4) | (b[1] >> 4)) & 0x3FF, 0, kPictureColumns - 1);
    areaLastColumn = Clamp((((b[1] & 15) << 8) | b[2]) & 0x3FF, 0, kPictureColumns - 1);
    // Needs no clamp, since the loop below runs only up to the last line, which is kept inside the
    // picture.
    areaFirstLine = ((b[3] << 4) | (b[4] >> 4)) & 0x3FF;
    areaLastLine = Clamp((((b[4] & 15) << 8) | b[5]) & 0x3FF, 0, pictureHeight - 1);

    // A width of zero marks a line as outside the area, which is how DecompressSubpicture
    // recognises it.
    memset(lineWidth, 0, sizeof(lineWidth));
    memset(lineFirstColumn, 0, sizeof(lineFirstColumn));
    const int width = areaLastColumn - areaFirstColumn + 1;
    for (int y = areaFirstLine; y <= areaLastLine && width > 0; ++y) {
        lineFirstColumn[y] = areaFirstColumn;
        lineWidth[y] = width;
    }
    // At most 575 + 5 = 580, which stays within the kMaxRows entries of the line arrays and rows
    // of the bitmap.
    linesToDraw = areaLastLine + 5 > pictureHeight ? areaLastLine + 5 : pictureHeight;
}

void CSubpictureDecoder::ReadColourChanges()
{
    const int start = readPosition;
    // The size includes its own two bytes, so anything smaller than 2 is raised to keep the end
    // from lying before the bytes already read.
    int size = getwordspu();
    if (size < 2)
        size = 2;
    const int end = start + size;
    colourChangeCount = 0;
    while (readPosition + 4 <= end) {
        const unsigned word = (static_cast<unsigned>(getwordspu()) << 16) | static_cast<unsigned>(getwordspu());
        if (word == 0x0FFFFFFFu)
            break;
        const int firstLine = (word >> 16) & 0x3FF;
        const int points = (word >> 12) & 15;
        const int lastLine = word & 0x3FF;
        for (int p = 0; p < points && readPosition + 6 <= end; ++p) {
            const int column = getwordspu() & 0x3FF;
            const int colours = getwordspu();
            const int contrasts = getwordspu();
            // When the table is full, further points are still read past but dropped.
            if (colourChangeCount >= kMaxColourChanges)
                continue;
            ColourChange& change = colourChanges[colourChangeCount++];
            change.startLine = firstLine;
            change.endLine = lastLine;
            change.startColumn = column;
            for (int type = 0; type < 4; ++type) {
                change.colour[type] = (colours >> (4 * type)) & 15;
                // The same 0-255 scale as the normal contrasts, so that a
                // changed region is as visible as the rest of the picture.
                change.alpha[type] = ((contrasts >> (4 * type)) & 15) * 17;
            }
        }
    }
    // Resumes the command loop right after the block, even if the end marker came earlier.
    readPosition = end;
}

bool CSubpictureDecoder::InButton(int x, int y) const
{
    return buttonFirstColumn >= 0 && y >= buttonFirstLine && y <= buttonLastLine && x >= buttonFirstColumn
        && x <= buttonLastColumn;
}

// A colour change takes precedence over the button highlight, which takes precedence over the
// normal colours.
unsigned CSubpictureDecoder::PixelValue(int type, int x, int y, const ColourChange* change) const
{
    int index = colour[type];
    int a = alpha[type];
    if (InButton(x, y)) {
        index = highlightColour[type];
        a = highlightAlpha[type];
    }
    if (change) {
        index = change->colour[type];
        a = change->alpha[type];
    }
    const unsigned char bytes[4] = {palette[index][0], palette[index][1], palette[index][2], static_cast<unsigned char>(a)};
    unsigned value;
    // Copying bytes keeps red, green, blue, alpha in memory order whatever the machine's byte
    // order.
    memcpy(&value, bytes, 4);
    return value;
}

void CSubpictureDecoder::DrawLine(int y)
{
    unsigned char* row = bitmap + static_cast<size_t>(y) * kRowStride * 4;
    const int width = lineWidth[y];
    if (width == 0) {
        FillPixels(row, 0, kRowStride);
        return;
    }
    // The colour change that applies at each column of the line: the last
    // one listed on the line that starts at or before it. Worked out once
    // per line, so that a run costs as many fills as it has differently
    // coloured pieces rather than a search per pixel.
    const ColourChange* changeAt[kRowStride] = {};
    bool changed = false;
    for (int i = 0; i < colourChangeCount; ++i) {
        const ColourChange& change = colourChanges[i];
        if (change.startLine <= y && y <= change.endLine && change.startColumn < kRowStride) {
            // Of several changes starting at the same column, the one listed last wins.
            changeAt[change.startColumn] = &change;
            changed = true;
        }
    }
    // Carries each change to the right until the next one starts. With changes at columns 100 and
    // 300, columns 0 to 99 have none, 100 to 299 the first and the rest the second.
    for (int column = 1; changed && column < kRowStride; ++column) {
        if (!changeAt[column])
            changeAt[column] = changeAt[column - 1];
    }

    // Without a button or a colour change on the line a run has one colour.
    const bool uniform = !changed && !(buttonFirstColumn >= 0 && y >= buttonFirstLine && y <= buttonLastLine);
    const int first = lineFirstColumn[y];
    const int end = first + width;
    FillPixels(row, 0, first);
    int x = first;
    while (x < end) {
        const unsigned code = showbitsspu(16);
        int length;
        int type;
        // Codes are 4, 8, 12 or 16 bits long, and the leading zero bits tell which. The two low
        // bits of a code are the pixel type and the bits above them the run length: the byte 0x16
        // is a run of 5 pixels of type 2.
        if (code >= 0x4000) {
            length = code >> 14;
            type = (code >> 12) & 3;
            flushbitsspu(4);
        } else if (code >= 0x1000) {
            length = (code >> 10) & 15;
            type = (code >> 8) & 3;
            flushbitsspu(8);
        } else if (code >= 0x0400) {
            length = (code >> 6) & 63;
            type = (code >> 4) & 3;
            flushbitsspu(12);
        } else {
            length = (code >> 2) & 255;
            type = code & 3;
            flushbitsspu(16);
            // Length 0 fills the rest of the line, so every run advances x and the loop ends.
            // Zeros read past the unit therefore complete a line with type 0.
            if (length == 0)
                length = end - x;
        }
        // A damaged run can reach past the row, so the part that is drawn stops at column 720.
        const int stop = x + length < kRowStride ? x + length : kRowStride;
        if (uniform) {
            FillPixels(row, x, stop, PixelValue(type, x, y, nullptr));
        } else {
            for (int from = x; from < stop;) {
                // Splits the run where the change or the button state differs: with a button on
                // columns 10 to 19, a run over 0 to 39 is filled as 0-9, 10-19 and 20-39.
                int to = from + 1;
                while (to < stop && changeAt[to] == changeAt[from] && InButton(to, y) == InButton(from, y))
                    ++to;
                FillPixels(row, from, to, PixelValue(type, from, y, changeAt[from]));
                from = to;
            }
        }
        x += length;
    }
    // Each line's codes start on a byte boundary, so leaving out this step would misread the next
    // line of the field.
    AlignBits();
    if (x < kRowStride)
        FillPixels(row, x, kRowStride);
}

int CSubpictureDecoder::DecompressSubpicture()
{
    // Until a sequence has asked for a redraw there is nothing to show, so a button area set
    // earlier is only remembered.
    if (!decoded)
        return -1;
    buttonAreaAtLastRedraw = buttonFirstColumn >= 0;
    // Lines outside the display area are transparent. The bitmap is made
    // transparent once; after that only the lines of the area are drawn,
    // and those of the previous drawing that lie outside it cleared.
    if (!bitmapCleared) {
        FillPixels(bitmap, 0, kRowStride * kMaxRows);
        bitmapCleared = true;
        drawnFirstLine = 0;
        drawnLastLine = -1;
    }
    int firstDrawn = kMaxRows;
    int lastDrawn = -1;
    for (int field = 0; field < 2; ++field) {
        initbitsspu(fieldOffset[field]);
        // The lines of a field follow each other in the bit stream without an index, so they must
        // be decoded in order. Lines of zero width consume no bits.
        for (int y = field; y < linesToDraw; y += 2) {
            if (lineWidth[y] != 0) {
                DrawLine(y);
                firstDrawn = y < firstDrawn ? y : firstDrawn;
                lastDrawn = y > lastDrawn ? y : lastDrawn;
            } else if (y >= drawnFirstLine && y <= drawnLastLine) {
                FillPixels(bitmap + static_cast<size_t>(y) * kRowStride * 4, 0, kRowStride);
            }
        }
    }
    // If no line was drawn this is the empty range 582 to -1, and the next drawing has nothing to
    // clear.
    drawnFirstLine = firstDrawn;
    drawnLastLine = lastDrawn;
    return 0;
}
