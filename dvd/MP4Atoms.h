#pragma once

#include "dvd/BitBuffer.h"
#include "dvd/MP4Parameters.h"

#include <vector>

// The fixed creation and modification time of the virtual MP4's headers.
unsigned GetSecondsFromJan1904();

// A box of the virtual MP4. The header is never held as bytes: every box
// computes its length from the parameter record and writes itself into a
// window of the virtual file on demand. Children are members of their
// parent; the list only names those currently in the tree.
class CBaseAtom {
public:
    CBaseAtom();
    virtual ~CBaseAtom();

    int AddSubAtom(CBaseAtom* child);

    // Full length in bytes, header included; 0 means the box is not written.
    virtual unsigned GetAtomLength() = 0;
    virtual void SetParameters(CMP4Parameters* parameters);
    virtual void SetTrackType(MyTrackType kind, int trackNumber, int streamIndex);
    virtual void WriteAtomToBufferInternal(CBitBuffer* buffer);
    // The four-character type and the box's own fields.
    virtual void WriteAtomContent(CBitBuffer* buffer);

    // Writes [*offset, *offset + *size) of this box's output into *buffer
    // and advances the three arguments past what was written.
    void WriteAtomToBuffer(unsigned char** buffer, int* offset, int* size);

    // How long the last picture must be held so that the video lasts as long
    // as the still time and the first audio stream; mediaEnd receives the sum
    // of the video samples' durations.
    unsigned GetVideoExtension(unsigned* mediaEnd) const;

protected:
    unsigned GetSubAtomsTotalLength();
    void ClearSubAtoms() { subAtoms.clear(); }
    // The sum of a stream's sample durations.
    unsigned SampleDurationSum(int trackKind, int stream) const;
    unsigned LastVideoSampleDuration() const;
    // When the first picture is shown: with reordered frames, later than the
    // first sample's decoding.
    unsigned FirstCompositionOffset() const;
    unsigned VideoTargetDuration() const;
    unsigned VideoMediaDuration() const;
    unsigned AudioMediaDuration() const;
    // Writes a table of 32-bit values; bytes before the window are skipped
    // without being generated and nothing is generated once it is complete.
    static void WriteTable(CBitBuffer* buffer, const uint32_t* values, uint32_t count);

    // A list rather than a fixed table: a title's tree has hundreds of
    // boxes with a few children each.
    std::vector<CBaseAtom*> subAtoms;
    CBitBuffer bitBuffer;
    CMP4Parameters* parameters;
    MyTrackType kind;
    int trackNumber;
    int streamIndex;
    uint32_t value32;
};

class CAtomFTYP : public CBaseAtom {
public:
    unsigned GetAtomLength() override { return 32; }
    void WriteAtomContent(CBitBuffer* buffer) override;
};

class CAtomUUIDMain : public CBaseAtom {
public:
    unsigned GetAtomLength() override { return 148; }
    void WriteAtomContent(CBitBuffer* buffer) override;
};

class CAtomMVHD : public CBaseAtom {
public:
    CAtomMVHD();
    unsigned GetAtomLength() override { return 108; }
    void WriteAtomContent(CBitBuffer* buffer) override;
};

class CAtomIODS : public CBaseAtom {
public:
    unsigned GetAtomLength() override { return 24; }
    void WriteAtomContent(CBitBuffer* buffer) override;
};

class CAtomTKHD : public CBaseAtom {
public:
    CAtomTKHD();
    unsigned GetAtomLength() override { return 92; }
    void WriteAtomContent(CBitBuffer* buffer) override;
    void SetDefaultTrack() { defaultTrack = true; }

private:
    bool defaultTrack;
};

class CAtomELST : public CBaseAtom {
public:
    unsigned GetAtomLength() override;
    void WriteAtomContent(CBitBuffer* buffer) override;

private:
    struct Edit {
        uint32_t duration;
        uint32_t mediaTime;
        int rate;
    };
    int GetEdits(Edit* edits) const;
    unsigned AudioEditDuration() const;
};

class CAtomEDTS : public CBaseAtom {
public:
    CAtomEDTS();
    unsigned GetAtomLength() override { return 8 + GetSubAtomsTotalLength(); }
    void WriteAtomContent(CBitBuffer* buffer) override;

private:
    CAtomELST elst;
};

class CAtomMDHD : public CBaseAtom {
public:
    CAtomMDHD();
    unsigned GetAtomLength() override { return 32; }
    void WriteAtomContent(CBitBuffer* buffer) override;

private:
    unsigned short Language() const;
};

class CAtomHDLR : public CBaseAtom {
public:
    unsigned GetAtomLength() override;
    void WriteAtomContent(CBitBuffer* buffer) override;

private:
    const char* Name() const;
};

class CAtomVMHD : public CBaseAtom {
public:
    unsigned GetAtomLength() override { return 20; }
    void WriteAtomContent(CBitBuffer* buffer) override;
};

class CAtomSMHD : public CBaseAtom {
public:
    unsigned GetAtomLength() override { return 16; }
    void WriteAtomContent(CBitBuffer* buffer) override;
};

// The null media header of the chapter track.
class CAtomNMHD : public CBaseAtom {
public:
    unsigned GetAtomLength() override { return 12; }
    void WriteAtomContent(CBitBuffer* buffer) override;
};

class CAtomDREF : public CBaseAtom {
public:
    unsigned GetAtomLength() override { return 28; }
    void WriteAtomContent(CBitBuffer* buffer) override;
};

class CAtomDINF : public CBaseAtom {
public:
    CAtomDINF();
    unsigned GetAtomLength() override { return 8 + GetSubAtomsTotalLength(); }
    void WriteAtomContent(CBitBuffer* buffer) override;

private:
    CAtomDREF dref;
};

class CAtomSTSD : public CBaseAtom {
public:
    unsigned GetAtomLength() override;
    void WriteAtomContent(CBitBuffer* buffer) override;

    static int64_t ggT(int64_t a, int64_t b);
    // The pixel aspect that shows width x height at aspectX:aspectY, in
    // lowest terms; 0:0 (unknown) when a value is 0 or passes 16 bits.
    static void CalcPAR(int width, int height, int aspectX, int aspectY, int* hSpacing, int* vSpacing);

private:
    void WriteVideoEntry(CBitBuffer* buffer);
    void WriteAudioEntry(CBitBuffer* buffer);
    void WriteTextEntry(CBitBuffer* buffer);
};

class CAtomSTTS : public CBaseAtom {
public:
    unsigned GetAtomLength() override;
    void WriteAtomContent(CBitBuffer* buffer) override;
};

class CAtomCTTS : public CBaseAtom {
public:
    unsigned GetAtomLength() override;
    void WriteAtomContent(CBitBuffer* buffer) override;
};

class CAtomSTSC : public CBaseAtom {
public:
    unsigned GetAtomLength() override { return 28; }
    void WriteAtomContent(CBitBuffer* buffer) override;
};

class CAtomSTSZ : public CBaseAtom {
public:
    unsigned GetAtomLength() override;
    void WriteAtomContent(CBitBuffer* buffer) override;
};

class CAtomSTCO : public CBaseAtom {
public:
    unsigned GetAtomLength() override;
    void WriteAtomContent(CBitBuffer* buffer) override;
};

class CAtomSTSS : public CBaseAtom {
public:
    unsigned GetAtomLength() override;
    void WriteAtomContent(CBitBuffer* buffer) override;
};

class CAtomSTBL : public CBaseAtom {
public:
    CAtomSTBL();
    unsigned GetAtomLength() override { return 8 + GetSubAtomsTotalLength(); }
    void SetTrackType(MyTrackType kind, int trackNumber, int streamIndex) override;
    void WriteAtomContent(CBitBuffer* buffer) override;

private:
    CAtomSTSD stsd;
    CAtomSTTS stts;
    CAtomCTTS ctts;
    CAtomSTSC stsc;
    CAtomSTSZ stsz;
    CAtomSTCO stco;
    CAtomSTSS stss;
};

class CAtomMINF : public CBaseAtom {
public:
    CAtomMINF();
    unsigned GetAtomLength() override { return 8 + GetSubAtomsTotalLength(); }
    void SetTrackType(MyTrackType kind, int trackNumber, int streamIndex) override;
    void WriteAtomContent(CBitBuffer* buffer) override;

private:
    CAtomVMHD vmhd;
    CAtomSMHD smhd;
    CAtomNMHD nmhd;
    CAtomDINF dinf;
    CAtomSTBL stbl;
};

class CAtomMDIA : public CBaseAtom {
public:
    CAtomMDIA();
    unsigned GetAtomLength() override { return 8 + GetSubAtomsTotalLength(); }
    void WriteAtomContent(CBitBuffer* buffer) override;

private:
    CAtomMDHD mdhd;
    CAtomHDLR hdlr;
    CAtomMINF minf;
};

// Names the chapter track; absent when the title has no chapters.
class CAtomTREF : public CBaseAtom {
public:
    unsigned GetAtomLength() override;
    void WriteAtomContent(CBitBuffer* buffer) override;
};

class CAtomUDTA : public CBaseAtom {
public:
    unsigned GetAtomLength() override { return 22; }
    void WriteAtomContent(CBitBuffer* buffer) override;
};

class CAtomUUIDTrack : public CBaseAtom {
public:
    unsigned GetAtomLength() override { return 52; }
    void WriteAtomContent(CBitBuffer* buffer) override;
};

class CAtomTRAK : public CBaseAtom {
public:
    CAtomTRAK();
    // 0 while the track's stream has no data: such a track is left out.
    unsigned GetAtomLength() override;
    void SetTrackType(MyTrackType kind, int trackNumber, int streamIndex) override;
    void WriteAtomContent(CBitBuffer* buffer) override;
    void SetDefaultTrack() { tkhd.SetDefaultTrack(); }

private:
    CAtomTKHD tkhd;
    CAtomEDTS edts;
    CAtomMDIA mdia;
    CAtomTREF tref;
    CAtomUDTA udta;
    CAtomUUIDTrack uuid;
};

class CAtomMOOV : public CBaseAtom {
public:
    CAtomMOOV();
    unsigned GetAtomLength() override { return 8 + GetSubAtomsTotalLength(); }
    void WriteAtomContent(CBitBuffer* buffer) override;
    // Adds the audio tracks of the streams in the mask; the default stream
    // (or, when it is not in the mask, the lowest one) comes first.
    void InitializeAudioTracks(int audioMask, int defaultAudio);

private:
    CAtomMVHD mvhd;
    CAtomIODS iods;
    CAtomTRAK trak[kTrackSlots];
};

class CAtomFREE : public CBaseAtom {
public:
    unsigned GetAtomLength() override;
    void WriteAtomContent(CBitBuffer* buffer) override;
    void SetUsedSpace(unsigned used);
};

class CAtomMDAT : public CBaseAtom {
public:
    unsigned GetAtomLength() override;
    void WriteAtomContent(CBitBuffer* buffer) override;
};
