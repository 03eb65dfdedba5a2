#pragma once

#include "dvd/MP4Atoms.h"

// The root of the virtual MP4's box tree: ftyp, uuid "PROF", moov, free and
// mdat. It has no header of its own; its output is the header of the file
// followed by the mdat box header.
class CMP4File : public CBaseAtom {
public:
    // audioMask: bit i for every audio stream that any cell carries;
    // defaultAudio: the stream that becomes the first, enabled audio track.
    CMP4File(int audioMask, int defaultAudio);
    ~CMP4File() override;

    unsigned GetAtomLength() override;
    void SetParameters(CMP4Parameters* parameters) override;
    void WriteAtomToBufferInternal(CBitBuffer* buffer) override;
    void WriteAtomContent(CBitBuffer* buffer) override;

    // Sizes the free box so that the media data starts at headerSize.
    void UpdateHeaderSize();
    void GetHeaderSizes(int& prefix, int& movie, int& movieEnd, int& free);

private:
    CAtomFTYP ftyp;
    CAtomUUIDMain uuid;
    CAtomMOOV moov;
    CAtomFREE freeSpace;
    CAtomMDAT mdat;
};
