#pragma once

#include "dvd/IfoTypes.h"

// What the remuxer asks of the navigation machine: which cells of which title
// set to put into the stream, with which audio and sub-picture streams, picture
// shape and still time, and the picture's TV system and palette.
class CSelectVideo {
public:
    // Appends the cells to show after the cellCount entries already in cells
    // (the array holds up to 1000) and raises cellCount; returns 0.
    virtual int SelectVideoToPlay(int* titleSet, _CellIdentifier* cells, int* cellCount, bool* wide, bool* isTitle,
                                  int* audio, int* subpicture, int* stillTime) = 0;
    // Language (first letter in the low byte) and code extension of audio
    // stream n of the shown domain; false when there is no such stream or it
    // names no language.
    virtual bool GetAudioInformation(int n, int* language, int* extension) = 0;
    virtual bool IsPAL() = 0;
    // The shown chain's 16 colour entries as 64 bytes, each Y, Cr, Cb, 0.
    virtual void GetPalette(unsigned char* palette) = 0;
    virtual ~CSelectVideo() = default;
};
