/*
 * Joins the child boxes into the header of the virtual MP4, and resizes the free box from the
 * boxes before it whenever the parameters are set.
 */
#include "dvd/MP4File.h"

CMP4File::CMP4File(int audioMask, int defaultAudio)
{
    // Keep this order: UpdateHeaderSize and GetHeaderSizes add up ftyp, uuid and moov as the bytes
    // that precede the free box.
    AddSubAtom(&ftyp);
    AddSubAtom(&uuid);
    AddSubAtom(&moov);
    AddSubAtom(&freeSpace);
    AddSubAtom(&mdat);
    moov.InitializeAudioTracks(audioMask, defaultAudio);
}

CMP4File::~CMP4File()
{
}

unsigned CMP4File::GetAtomLength()
{
    return GetSubAtomsTotalLength();
}

void CMP4File::SetParameters(CMP4Parameters* p)
{
    CBaseAtom::SetParameters(p);
    // Runs after the base call so that the boxes are measured with the new parameters.
    UpdateHeaderSize();
}

void CMP4File::WriteAtomToBufferInternal(CBitBuffer* buffer)
{
    for (CBaseAtom* child : subAtoms)
        child->WriteAtomToBufferInternal(buffer);
}

void CMP4File::WriteAtomContent(CBitBuffer*)
{
}

void CMP4File::UpdateHeaderSize()
{
    freeSpace.SetUsedSpace(ftyp.GetAtomLength() + uuid.GetAtomLength() + moov.GetAtomLength());
}

void CMP4File::GetHeaderSizes(int& prefix, int& movie, int& movieEnd, int& free)
{
    prefix = static_cast<int>(ftyp.GetAtomLength() + uuid.GetAtomLength());
    movie = static_cast<int>(moov.GetAtomLength());
    // With a prefix of 100 and a moov of 5000 bytes this is 5100, where the free box begins.
    movieEnd = prefix + movie;
    free = static_cast<int>(freeSpace.GetAtomLength());
}
