/*
 * Generates the header of an MP4 file on demand, as a tree of boxes that compute their sizes and
 * fields from one shared CMP4Parameters record. WriteAtomToBuffer opens a window on the output and
 * walks the tree: a box lying wholly before the window is skipped by its length, other boxes write
 * size, type, fields and then children. Outside mdat, GetAtomLength has to equal the bytes that
 * WriteAtomContent and the children produce, or everything after the box shifts. Build the tree
 * first (SetTrackType, InitializeAudioTracks), then call SetParameters, which reaches only boxes
 * already listed, and only then ask for lengths or bytes.
 */
#include "dvd/MP4Atoms.h"

#include "dvd/LanguageCodes.h"

#include <algorithm>
#include <string.h>

namespace {

// The last 12 bytes of the 16-byte identifier in both uuid boxes; the first four are written as
// text, PROF in the file-level box and USMT in the track-level one.
const unsigned char kUuidTail[12] = {0x21, 0xD2, 0x4F, 0xCE, 0xBB, 0x88, 0x69, 0x5C, 0xFA, 0xC9, 0xC7, 0x40};
const char kVideoHandlerName[] = "Zida Video Media Handler";
const char kAudioHandlerName[] = "Zida Audio Media Handler";
const char kChapterHandlerName[] = "Zida Chapter Media Handler";
// Has to match the ID that tkhd writes for the chapter track: trak[9] gets number kChapterTrackId
// - 1 and tkhd adds 1 again. The video's tref box refers to the track by this value.
const int kChapterTrackId = 10;
// Whole length of the text entry: 16 bytes of size, type, reserved bytes and data reference index,
// then 43 zero bytes. The length of stsd is computed from it too.
const int kTextEntryLength = 59;

// Four characters are taken whatever the text, so shorter codes carry a trailing space, as in "url
// " and "M4V ".
void WriteType(CBitBuffer* buffer, const char* type)
{
    buffer->WriteAlignedChars(type, 4);
}

void WriteUnityMatrix(CBitBuffer* buffer)
{
    // The identity transform. The first two columns are 16.16 fixed point, where 1.0 is
    // 0x00010000; the last column is 2.30, where 1.0 is 0x40000000.
    const unsigned matrix[9] = {0x00010000, 0, 0, 0, 0x00010000, 0, 0, 0, 0x40000000};
    for (int i = 0; i < 9; ++i)
        buffer->Write32BitValueMotorola(matrix[i]);
}

uint32_t MaxUnsigned(uint32_t a, uint32_t b)
{
    return a > b ? a : b;
}

} // namespace

unsigned GetSecondsFromJan1904()
{
    // A constant, not the clock: the header is generated again for each window, and windows read
    // at different times have to agree byte for byte.
    return 3335439312u;
}

// ---------------------------------------------------------------- CBaseAtom

CBaseAtom::CBaseAtom()
    : parameters(0), kind(kTrackVideo), trackNumber(0), streamIndex(0), value32(0)
{
}

CBaseAtom::~CBaseAtom()
{
}

// The child is listed, not owned, and the order of calls is the order of the boxes in the output.
// Only the stream index is handed down here; the child's kind and parameters stay as they were
// until SetTrackType and SetParameters are called. Returns the new number of children.
int CBaseAtom::AddSubAtom(CBaseAtom* child)
{
    child->streamIndex = streamIndex;
    subAtoms.push_back(child);
    return static_cast<int>(subAtoms.size());
}

void CBaseAtom::SetParameters(CMP4Parameters* p)
{
    parameters = p;
    for (CBaseAtom* child : subAtoms)
        child->SetParameters(p);
}

// The recursion is virtual: trak, minf and stbl override this to rebuild their child lists for the
// kind, then call this version so that the new children receive the same values.
void CBaseAtom::SetTrackType(MyTrackType k, int number, int stream)
{
    kind = k;
    trackNumber = number;
    streamIndex = stream;
    for (CBaseAtom* child : subAtoms)
        child->SetTrackType(k, number, stream);
}

// Children of length 0 add nothing here and write nothing in WriteAtomToBufferInternal, so an
// absent box needs no special handling in its parent.
unsigned CBaseAtom::GetSubAtomsTotalLength()
{
    unsigned total = 0;
    for (CBaseAtom* child : subAtoms)
        total += child->GetAtomLength();
    return total;
}

void CBaseAtom::WriteAtomToBufferInternal(CBitBuffer* buffer)
{
    const unsigned length = GetAtomLength();
    if (length == 0)
        return;
    // The box ends at or before the start of the window, so the whole subtree is passed over by
    // arithmetic. With 40 bytes still to skip, a 32-byte ftyp leaves 8 for the next box.
    if (static_cast<unsigned>(buffer->GetOffsetLeft()) >= length) {
        buffer->ReduceOffset(static_cast<int>(length));
        return;
    }
    // The size counts its own four bytes, the type and the children. WriteAtomContent has to begin
    // with the type, as nothing else writes it.
    buffer->Write32BitValueMotorola(length);
    WriteAtomContent(buffer);
    for (CBaseAtom* child : subAtoms)
        child->WriteAtomToBufferInternal(buffer);
}

void CBaseAtom::WriteAtomContent(CBitBuffer*)
{
}

// The three arguments come back ready for the next box, so sibling boxes can be written one after
// another with the same variables. With offset 40 and size 100, a 32-byte box leaves offset 8,
// size 100 and the buffer pointer unmoved. The window state lives in this object's bitBuffer, so
// calls on one box must not overlap.
void CBaseAtom::WriteAtomToBuffer(unsigned char** buffer, int* offset, int* size)
{
    bitBuffer.InitializeBuffer(*buffer, *offset, *size);
    WriteAtomToBufferInternal(&bitBuffer);
    *buffer += *size - bitBuffer.GetBufferLeft();
    *size = bitBuffer.GetBufferLeft();
    *offset = bitBuffer.GetOffsetLeft();
}

// Skips whole entries that lie before the window. With 10 bytes to skip and 5 entries, 2 entries
// are passed over, the offset drops to 2, and writing resumes at the third entry, whose first 2
// bytes are still outside the window. A null table is written as zeros, which keeps the box at the
// length already declared for it.
void CBaseAtom::WriteTable(CBitBuffer* buffer, const uint32_t* values, uint32_t count)
{
    uint32_t i = 0;
    const uint32_t before = static_cast<uint32_t>(buffer->GetOffsetLeft()) / 4;
    if (buffer->GetOffsetLeft() > 0) {
        i = before < count ? before : count;
        buffer->ReduceOffset(static_cast<int>(4 * i));
    }
    for (; i < count && !buffer->IsFull(); ++i)
        buffer->Write32BitValueMotorola(values ? values[i] : 0);
}

// The list holds pairs of sample count and duration: {10, 3000}, {1, 6000} gives 36000. A missing
// list gives 0.
unsigned CBaseAtom::SampleDurationSum(int trackKind, int stream) const
{
    const uint32_t pairs = parameters->timeToSampleCount[trackKind][stream];
    const uint32_t* list = parameters->timeToSample[trackKind][stream];
    uint32_t sum = 0;
    for (uint32_t i = 0; list && i < pairs; ++i)
        sum += list[2 * i] * list[2 * i + 1];
    return sum;
}

unsigned CBaseAtom::LastVideoSampleDuration() const
{
    const uint32_t pairs = parameters->timeToSampleCount[kTrackVideo][0];
    const uint32_t* list = parameters->timeToSample[kTrackVideo][0];
    // The second value of the last pair is the duration shared by that run of samples, hence also
    // the last sample's.
    return pairs > 0 && list ? list[2 * (pairs - 1) + 1] : 0;
}

unsigned CBaseAtom::FirstCompositionOffset() const
{
    // The table holds pairs of sample count and offset, so index 1 is the offset of the first
    // sample.
    return parameters->compositionOffsetCount > 0 && parameters->compositionOffsets ? parameters->compositionOffsets[1]
                                                                                    : 0;
}

// The pictures' own length, raised to the still time when that is longer.
unsigned CBaseAtom::VideoMediaDuration() const
{
    return MaxUnsigned(parameters->trackDuration[kTrackVideo][0], parameters->minimumVideoDuration);
}

// A still's sound belongs to the held picture, so its media is declared as
// long as the picture's. Its samples stay as they are and its edit ends with
// the pictures' data: the sound plays once and the still goes on silently, as
// on a disc player. Demuxers drop a track much shorter than the movie as a
// preview picture, which would leave a still menu without its sound.
unsigned CBaseAtom::AudioMediaDuration() const
{
    return MaxUnsigned(parameters->trackDuration[kTrackAudio][streamIndex], parameters->minimumVideoDuration);
}

// Looks at audio stream 0, which need not be the default track, and only if that stream has data.
// The comparison is signed, so a duration of 0x80000000 or more counts as negative.
unsigned CBaseAtom::VideoTargetDuration() const
{
    uint32_t target = VideoMediaDuration();
    const uint32_t audio = parameters->trackDuration[kTrackAudio][0];
    if (parameters->blockCount[kTrackAudio][0] > 0 && static_cast<int>(audio) > static_cast<int>(target))
        target = audio;
    return target;
}

// The hold is measured from the end of the samples, but is requested only when the target passes
// that end by more than one last-picture duration. With samples ending at 90000 and a last picture
// of 3000, a target of 92000 gives 0 and a target of 120000 gives 30000. That condition also keeps
// the subtraction from wrapping.
unsigned CBaseAtom::GetVideoExtension(unsigned* mediaEnd) const
{
    const unsigned end = SampleDurationSum(kTrackVideo, 0);
    if (mediaEnd)
        *mediaEnd = end;
    // The last picture is shown for its own duration anyway; it is held only
    // when the target lies beyond that.
    const unsigned target = VideoTargetDuration();
    return target > end + LastVideoSampleDuration() ? target - end : 0;
}

// ---------------------------------------------------------------- file level

void CAtomFTYP::WriteAtomContent(CBitBuffer* buffer)
{
    // Type, major brand, minor version and four compatible brands are seven 4-byte fields; with
    // the size they make the 32 bytes that GetAtomLength states.
    WriteType(buffer, "ftyp");
    WriteType(buffer, "MSNV");
    buffer->Write32BitValueMotorola(512);
    WriteType(buffer, "MSNV");
    WriteType(buffer, "M4V ");
    WriteType(buffer, "mp41");
    WriteType(buffer, "isom");
}

void CAtomUUIDMain::WriteAtomContent(CBitBuffer* buffer)
{
    WriteType(buffer, "uuid");
    WriteType(buffer, "PROF");
    buffer->WriteBinaryBuffer(kUuidTail, sizeof(kUuidTail));
    buffer->Write32BitValueMotorola(0);
    buffer->Write32BitValueMotorola(3);

    // Three nested records follow a 32-byte start, and each one's size includes its own size and
    // type fields: 32 + 20 + 44 + 52 = 148, the fixed length of the box. A field added to a record
    // changes both its size and that total.
    buffer->Write32BitValueMotorola(20);
    WriteType(buffer, "FPRF");
    for (int i = 0; i < 3; ++i)
        buffer->Write32BitValueMotorola(0);

    buffer->Write32BitValueMotorola(44);
    WriteType(buffer, "APRF");
    buffer->Write32BitValueMotorola(0);
    buffer->Write32BitValueMotorola(2);
    WriteType(buffer, "mp4a");
    buffer->Write32BitValueMotorola(527);
    buffer->Write32BitValueMotorola(0);
    // The profile describes audio stream 0 alone, however many audio tracks the movie has.
    buffer->Write32BitValueMotorola(parameters->audioBitrate[0]);
    buffer->Write32BitValueMotorola(parameters->audioBitrate[0]);
    buffer->Write32BitValueMotorola(parameters->audioSampleRate[0]);
    buffer->Write32BitValueMotorola(parameters->audioChannelCount[0]);

    // Frame rates as 16.16 fixed point; an unknown rate code is stated as 0.
    const unsigned frameRates[3] = {0x0017F9DD, 0x00190000, 0x001DF854};
    // Codes 0, 1 and 2 select about 23.976, 25 and 29.97 frames per second; for example 0x00190000
    // is 25.0.
    const unsigned frameRate = parameters->frameRateCode < 3 ? frameRates[parameters->frameRateCode] : 0;
    buffer->Write32BitValueMotorola(52);
    WriteType(buffer, "VPRF");
    buffer->Write32BitValueMotorola(0);
    buffer->Write32BitValueMotorola(1);
    WriteType(buffer, "avc1");
    buffer->Write16BitValueMotorola(333);
    buffer->Write16BitValueMotorola(21);
    buffer->Write32BitValueMotorola(0);
    buffer->Write32BitValueMotorola(parameters->videoBitrate);
    buffer->Write32BitValueMotorola(parameters->videoBitrate);
    buffer->Write32BitValueMotorola(frameRate);
    buffer->Write32BitValueMotorola(frameRate);
    buffer->Write16BitValueMotorola(parameters->width);
    buffer->Write16BitValueMotorola(parameters->height);
    buffer->Write32BitValueMotorola(65537);
}

unsigned CAtomFREE::GetAtomLength()
{
    if (!parameters)
        return 0;
    // value32 holds the payload size here and is read as signed, because SetUsedSpace can go below
    // zero when the other boxes need too much room. A negative payload makes the length 0 and the
    // box disappears; a payload of 0 still gives an empty 8-byte box.
    const long long length = 8 + static_cast<long long>(static_cast<int32_t>(value32));
    return length >= 8 ? static_cast<unsigned>(length) : 0;
}

// Fills the header area up to headerSize, less 8 bytes for this box's own header and 8 for one
// more box header such as that of mdat. With headerSize 1000 and 900 used, the payload is 84 and
// the box 92 long, so it ends at 992 and 8 more bytes reach 1000. Call it after SetParameters,
// since without parameters it stores 0.
void CAtomFREE::SetUsedSpace(unsigned used)
{
    value32 = parameters ? parameters->headerSize - used - 16 : 0;
}

void CAtomFREE::WriteAtomContent(CBitBuffer* buffer)
{
    WriteType(buffer, "free");
    // The cast cannot see a negative size: GetAtomLength returns 0 for one, and the box is then
    // not written.
    buffer->WriteAlignedZeroBuffer(static_cast<int>(value32));
}

unsigned CAtomMDAT::GetAtomLength()
{
    return 8 + (parameters ? parameters->mediaDataSize : 0);
}

void CAtomMDAT::WriteAtomContent(CBitBuffer* buffer)
{
    WriteType(buffer, "mdat");
    const uint32_t size = parameters ? parameters->mediaDataSize : 0;
    // The declared length covers the whole media data, but at most 8000 zero bytes are produced
    // here; the samples themselves do not come from this box.
    buffer->WriteAlignedZeroBuffer(size < 8000 ? static_cast<int>(size) : 8000);
}

// ---------------------------------------------------------------- movie level

CAtomMOOV::CAtomMOOV()
{
    // The slots of trak are fixed: 0 is the video, 1 + i is audio stream i, and 9 is the chapter
    // text. Their order in the file is the order in which they are added, not the slot order.
    AddSubAtom(&mvhd);
    AddSubAtom(&iods);
    AddSubAtom(&trak[0]);
    trak[0].SetTrackType(kTrackVideo, 0, 0);
}

// Call it once, before SetParameters: it appends to the tree and does not hand parameters to the
// new tracks. With streams 1 and 2 in the mask and default 2, trak[3] comes first as number 1 and
// trak[2] follows as number 2. With default 0, which is not in that mask, stream 1 comes first and
// is marked as default instead. The track ID in the file is the number plus 1.
void CAtomMOOV::InitializeAudioTracks(int audioMask, int defaultAudio)
{
    int number = 1;
    bool defaultPending = true;
    // The range is tested before the shift, as the value also serves as an index into trak.
    const bool defaultPresent = defaultAudio >= 0 && defaultAudio < kAudioStreams && (audioMask & (1 << defaultAudio));
    if (defaultPresent) {
        AddSubAtom(&trak[1 + defaultAudio]);
        // Has to follow AddSubAtom, which overwrites the track's stream index with that of moov.
        trak[1 + defaultAudio].SetTrackType(kTrackAudio, 1, defaultAudio);
        trak[1 + defaultAudio].SetDefaultTrack();
        number = 2;
        defaultPending = false;
    }
    for (int i = 0; i < kAudioStreams; ++i) {
        if ((defaultPresent && i == defaultAudio) || !(audioMask & (1 << i)))
            continue;
        AddSubAtom(&trak[1 + i]);
        trak[1 + i].SetTrackType(kTrackAudio, number, i);
        if (defaultPending) {
            trak[1 + i].SetDefaultTrack();
            defaultPending = false;
        }
        ++number;
    }
    // The chapter track is listed even for a title without chapters; its length is then 0 and
    // nothing is written for it.
    AddSubAtom(&trak[9]);
    trak[9].SetTrackType(kTrackChapterText, kChapterTrackId - 1, 0);
}

void CAtomMOOV::WriteAtomContent(CBitBuffer* buffer)
{
    WriteType(buffer, "moov");
}

CAtomMVHD::CAtomMVHD()
{
    // In mvhd, tkhd and mdhd value32 is the time stamp, written for both creation and
    // modification; in the free box the same field is a payload size.
    value32 = GetSecondsFromJan1904();
}

void CAtomMVHD::WriteAtomContent(CBitBuffer* buffer)
{
    // The movie lasts as long as its longest stream. All audio stream slots are compared,
    // including streams that were given no track.
    uint32_t duration = MaxUnsigned(parameters->trackDuration[kTrackVideo][0], parameters->minimumVideoDuration);
    for (int i = 0; i < kAudioStreams; ++i)
        duration = MaxUnsigned(duration, parameters->trackDuration[kTrackAudio][i]);

    WriteType(buffer, "mvhd");
    buffer->WriteVersionAndFlags(0, 0);
    buffer->Write32BitValueMotorola(value32);
    buffer->Write32BitValueMotorola(value32);
    buffer->Write32BitValueMotorola(kMediaTimescale);
    buffer->Write32BitValueMotorola(duration);
    buffer->Write32BitValueMotorola(0x00010000);
    buffer->Write16BitValueMotorola(0x0100);
    buffer->Write16BitValueMotorola(0);
    buffer->Write32BitValueMotorola(0);
    buffer->Write32BitValueMotorola(0);
    WriteUnityMatrix(buffer);
    for (int i = 0; i < 6; ++i)
        buffer->Write32BitValueMotorola(0);
    // The next track ID to hand out; it has to lie above the IDs in use, the chapter track's 10
    // included.
    buffer->Write32BitValueMotorola(parameters->trackSlotCount + 1);
}

void CAtomIODS::WriteAtomContent(CBitBuffer* buffer)
{
    WriteType(buffer, "iods");
    buffer->WriteVersionAndFlags(0, 0);
    buffer->Write8BitValue(0x10);
    // Counts the 2-byte field and the 5 profile bytes that follow. The length is stored in four
    // bytes although one would do, and the box's fixed 24 bytes rely on that.
    buffer->Write4BytesDescriptorLength(7);
    buffer->Write16BitValueMotorola(0x004F);
    const unsigned char profiles[5] = {0xFF, 0xFF, 0x00, 0x00, 0xFF};
    buffer->WriteBinaryBuffer(profiles, sizeof(profiles));
}

// ---------------------------------------------------------------- track level

CAtomTRAK::CAtomTRAK()
{
    // A virtual call from a constructor runs this class's own version, which is the one that fills
    // the child list.
    SetTrackType(kTrackVideo, 0, 0);
}

unsigned CAtomTRAK::GetAtomLength()
{
    if (!parameters)
        return 0;
    // Chapter names are made in memory; every other track reads pieces of the
    // sample file.
    const uint32_t data = kind == kTrackChapterText ? parameters->sampleSizeCount[kind][streamIndex]
                                                    : parameters->blockCount[kind][streamIndex];
    // A length of 0 removes the track both from the size of moov and from the output, so an unused
    // slot leaves no trace.
    if (data == 0)
        return 0;
    return 8 + GetSubAtomsTotalLength();
}

void CAtomTRAK::SetTrackType(MyTrackType k, int number, int stream)
{
    // The list is emptied first, so the kind can be set again without doubling the children. It
    // has to be complete before the base version runs, which passes the kind to listed children
    // only. A child that joins the list here, such as udta, has no parameters until the next
    // SetParameters.
    ClearSubAtoms();
    AddSubAtom(&tkhd);
    AddSubAtom(&edts);
    AddSubAtom(&mdia);
    if (k == kTrackVideo)
        AddSubAtom(&tref);
    else if (k == kTrackAudio)
        AddSubAtom(&udta);
    AddSubAtom(&uuid);
    CBaseAtom::SetTrackType(k, number, stream);
}

void CAtomTRAK::WriteAtomContent(CBitBuffer* buffer)
{
    WriteType(buffer, "trak");
}

CAtomTKHD::CAtomTKHD()
    : defaultTrack(false)
{
    value32 = GetSecondsFromJan1904();
}

void CAtomTKHD::WriteAtomContent(CBitBuffer* buffer)
{
    const bool video = kind == kTrackVideo;
    WriteType(buffer, "tkhd");
    // The bits are 1 for enabled, 2 for used in the movie and 4 for used in the preview. The video
    // has all three and the default audio track has the first two. Other audio tracks and the
    // chapter track are present but disabled, so a player starts with one sound track.
    buffer->WriteVersionAndFlags(0, video ? 7 : (defaultTrack ? 3 : 2));
    buffer->Write32BitValueMotorola(value32);
    buffer->Write32BitValueMotorola(value32);
    // Track IDs start at 1, as 0 is not a valid ID.
    buffer->Write32BitValueMotorola(trackNumber + 1);
    buffer->Write32BitValueMotorola(0);
    buffer->Write32BitValueMotorola(video ? VideoTargetDuration() : parameters->trackDuration[kind][streamIndex]);
    buffer->Write32BitValueMotorola(0);
    buffer->Write32BitValueMotorola(0);
    buffer->Write16BitValueMotorola(0);
    const bool audio = kind == kTrackAudio;
    // All audio tracks share alternate group 1, which marks them as choices of which one plays at
    // a time. The volume below is 8.8 fixed point, so 0x0100 is full volume.
    buffer->Write16BitValueMotorola(audio ? 1 : 0);
    buffer->Write16BitValueMotorola(audio ? 0x0100 : 0);
    buffer->Write16BitValueMotorola(0);
    WriteUnityMatrix(buffer);
    // Display size in 16.16 fixed point: a width of 720 becomes 0x02D00000.
    buffer->Write32BitValueMotorola(video ? static_cast<unsigned>(parameters->width) << 16 : 0);
    buffer->Write32BitValueMotorola(video ? static_cast<unsigned>(parameters->height) << 16 : 0);
}

CAtomEDTS::CAtomEDTS()
{
    AddSubAtom(&elst);
}

void CAtomEDTS::WriteAtomContent(CBitBuffer* buffer)
{
    WriteType(buffer, "edts");
}

// Fills at most three entries (delay, pictures, hold), so callers pass an array of three. Length
// and content both come from this method and cannot disagree about the count.
int CAtomELST::GetEdits(Edit* edits) const
{
    int count = 0;
    if (kind == kTrackVideo) {
        // A media time of 0xFFFFFFFF, that is -1, marks an empty edit: nothing is shown for the
        // length of the delay.
        if (parameters->videoDelay > 0)
            edits[count++] = {parameters->videoDelay, 0xFFFFFFFFu, 1};
        // With reordered frames the first picture is shown at the first
        // composition offset: the edit starts there and runs for the sum of
        // the samples' durations, so that every picture is shown. A still
        // time or longer audio hold the last picture.
        unsigned samplesEnd = 0;
        const unsigned extension = GetVideoExtension(&samplesEnd);
        const unsigned firstPicture = FirstCompositionOffset();
        edits[count++] = {samplesEnd, firstPicture, 1};
        // Rate 0 holds the picture at the given media time, here the start of the last one shown.
        // With a first offset of 3000, samples summing to 90000, a last duration of 3000 and an
        // extension of 30000, the edits are {90000, 3000, 1} and {30000, 90000, 0}, together
        // 120000.
        if (extension > 0)
            edits[count++] = {extension, firstPicture + samplesEnd - LastVideoSampleDuration(), 0};
    } else if (kind == kTrackChapterText) {
        edits[count++] = {parameters->trackDuration[kTrackChapterText][0], 0, 1};
    } else if (kind == kTrackAudio) {
        const uint32_t delay = parameters->audioDelay[streamIndex];
        if (delay > 0)
            edits[count++] = {delay, 0xFFFFFFFFu, 1};
        edits[count++] = {AudioEditDuration(), 0, 1};
    }
    return count;
}

// A sound shorter than the pictures is edited on to the end of the
// pictures' data, so that every picture's position has a place on the sound
// track too. A streaming demuxer places a seek on a track only inside that
// track's edit: a seek to a picture after the sound has ended (a still menu
// drawn again with a new highlight, a paused menu, a seek near a title's
// end) would otherwise send the sound's samples on without the segment they
// belong to. That demuxer also ignores the video's edits, so its pictures end
// a first composition offset later; the edit reaches that end. A held last
// picture (a still) stays silent beyond its data: a sound edited to the end
// of the hold would report the movie as played to its end once it ends.
unsigned CAtomELST::AudioEditDuration() const
{
    // With no video delay, a first offset of 3000 and 90000 of samples, the pictures end at 93000.
    // A sound of 50000 delayed by 1000 then gets an edit of 92000, which ends at the same point.
    // The sums are 64-bit so that adding the three parts cannot wrap.
    const uint64_t samples = parameters->trackDuration[kTrackAudio][streamIndex];
    if (parameters->blockCount[kTrackVideo][0] == 0)
        return static_cast<unsigned>(samples);
    const uint64_t picturesEnd =
        uint64_t(parameters->videoDelay) + FirstCompositionOffset() + SampleDurationSum(kTrackVideo, 0);
    const uint64_t soundStart = parameters->audioDelay[streamIndex];
    // A sound that starts after the pictures' end keeps its own length; the test avoids a negative
    // difference, which would wrap to a huge value.
    return static_cast<unsigned>(std::max(samples, picturesEnd > soundStart ? picturesEnd - soundStart : 0));
}

unsigned CAtomELST::GetAtomLength()
{
    Edit edits[3];
    // Size, type, version and count take 16 bytes and an edit takes 12, so a video with a delay
    // and a hold needs 52.
    return 16 + 12 * (parameters ? GetEdits(edits) : 0);
}

void CAtomELST::WriteAtomContent(CBitBuffer* buffer)
{
    Edit edits[3];
    const int count = GetEdits(edits);
    WriteType(buffer, "elst");
    buffer->WriteVersionAndFlags(0, 0);
    buffer->Write32BitValueMotorola(count);
    for (int i = 0; i < count; ++i) {
        buffer->Write32BitValueMotorola(edits[i].duration);
        buffer->Write32BitValueMotorola(edits[i].mediaTime);
        buffer->Write16BitValueMotorola(edits[i].rate);
        buffer->Write16BitValueMotorola(0);
    }
}

CAtomMDIA::CAtomMDIA()
{
    AddSubAtom(&mdhd);
    AddSubAtom(&hdlr);
    AddSubAtom(&minf);
}

void CAtomMDIA::WriteAtomContent(CBitBuffer* buffer)
{
    WriteType(buffer, "mdia");
}

CAtomMDHD::CAtomMDHD()
{
    value32 = GetSecondsFromJan1904();
}

unsigned short CAtomMDHD::Language() const
{
    // Three letters packed into 5 bits apiece, counted from a = 1: "eng" is 5, 14, 7, or 5 * 1024
    // + 14 * 32 + 7 = 0x15C7.
    const unsigned short english = 0x15C7;
    if (kind != kTrackAudio || !parameters->audioLanguages)
        return english;
    // The IFO's two letters as they lie in memory, read as a string.
    char code[5] = {0, 0, 0, 0, 0};
    // Four bytes are copied into an array of five, so the string is terminated even if none of
    // them is zero.
    memcpy(code, &parameters->audioLanguages[streamIndex].language, 4);
    return CLanguageCodes(code).GetQTLanguageCode();
}

void CAtomMDHD::WriteAtomContent(CBitBuffer* buffer)
{
    WriteType(buffer, "mdhd");
    buffer->WriteVersionAndFlags(0, 0);
    buffer->Write32BitValueMotorola(value32);
    buffer->Write32BitValueMotorola(value32);
    buffer->Write32BitValueMotorola(kMediaTimescale);
    unsigned duration = parameters->trackDuration[kind][streamIndex];
    if (kind == kTrackVideo)
        duration = VideoMediaDuration();
    else if (kind == kTrackAudio)
        duration = AudioMediaDuration();
    buffer->Write32BitValueMotorola(duration);
    buffer->Write16BitValueMotorola(Language());
    buffer->Write16BitValueMotorola(0);
}

const char* CAtomHDLR::Name() const
{
    if (kind == kTrackChapterText)
        return kChapterHandlerName;
    return kind == kTrackVideo ? kVideoHandlerName : kAudioHandlerName;
}

unsigned CAtomHDLR::GetAtomLength()
{
    // 32 bytes of fixed fields plus the terminating zero of the name; a 24-character name gives
    // 57.
    return 33 + static_cast<unsigned>(strlen(Name()));
}

void CAtomHDLR::WriteAtomContent(CBitBuffer* buffer)
{
    WriteType(buffer, "hdlr");
    buffer->WriteVersionAndFlags(0, 0);
    buffer->Write32BitValueMotorola(0);
    WriteType(buffer, kind == kTrackVideo ? "vide" : (kind == kTrackChapterText ? "text" : "soun"));
    for (int i = 0; i < 3; ++i)
        buffer->Write32BitValueMotorola(0);
    const char* name = Name();
    buffer->WriteAlignedChars(name, static_cast<int>(strlen(name)) + 1);
}

CAtomMINF::CAtomMINF()
{
    SetTrackType(kTrackVideo, 0, 0);
}

void CAtomMINF::SetTrackType(MyTrackType k, int number, int stream)
{
    // Exactly one media header is listed, matching the kind: vmhd for video, smhd for audio and
    // nmhd for chapter text. As in trak, the list is rebuilt before the base version hands the
    // kind down.
    ClearSubAtoms();
    if (k == kTrackVideo)
        AddSubAtom(&vmhd);
    else if (k == kTrackAudio)
        AddSubAtom(&smhd);
    else
        AddSubAtom(&nmhd);
    AddSubAtom(&dinf);
    AddSubAtom(&stbl);
    CBaseAtom::SetTrackType(k, number, stream);
}

void CAtomMINF::WriteAtomContent(CBitBuffer* buffer)
{
    WriteType(buffer, "minf");
}

void CAtomVMHD::WriteAtomContent(CBitBuffer* buffer)
{
    WriteType(buffer, "vmhd");
    buffer->WriteVersionAndFlags(0, 1);
    for (int i = 0; i < 4; ++i)
        buffer->Write16BitValueMotorola(0);
}

void CAtomSMHD::WriteAtomContent(CBitBuffer* buffer)
{
    WriteType(buffer, "smhd");
    buffer->WriteVersionAndFlags(0, 0);
    buffer->Write16BitValueMotorola(0);
    buffer->Write16BitValueMotorola(0);
}

CAtomDINF::CAtomDINF()
{
    AddSubAtom(&dref);
}

void CAtomNMHD::WriteAtomContent(CBitBuffer* buffer)
{
    WriteType(buffer, "nmhd");
    buffer->WriteVersionAndFlags(0, 0);
}

void CAtomDINF::WriteAtomContent(CBitBuffer* buffer)
{
    WriteType(buffer, "dinf");
}

void CAtomDREF::WriteAtomContent(CBitBuffer* buffer)
{
    WriteType(buffer, "dref");
    buffer->WriteVersionAndFlags(0, 0);
    // One data reference of 12 bytes. Its flag 1 says that the media is in this same file, so no
    // address string follows.
    buffer->Write32BitValueMotorola(1);
    buffer->Write32BitValueMotorola(12);
    WriteType(buffer, "url ");
    buffer->WriteVersionAndFlags(0, 1);
}

// ---------------------------------------------------------------- sample tables

CAtomSTBL::CAtomSTBL()
{
    SetTrackType(kTrackVideo, 0, 0);
}

void CAtomSTBL::SetTrackType(MyTrackType k, int number, int stream)
{
    ClearSubAtoms();
    AddSubAtom(&stsd);
    AddSubAtom(&stts);
    // ctts is listed for video alone, while stss is listed for every kind and drops out through a
    // length of 0 when the track is not video.
    if (k == kTrackVideo)
        AddSubAtom(&ctts);
    AddSubAtom(&stsc);
    AddSubAtom(&stsz);
    AddSubAtom(&stco);
    AddSubAtom(&stss);
    CBaseAtom::SetTrackType(k, number, stream);
}

void CAtomSTBL::WriteAtomContent(CBitBuffer* buffer)
{
    WriteType(buffer, "stbl");
}

// Euclid's algorithm. A second argument of 0 or less returns 1, so the result can still be used as
// a divisor.
int64_t CAtomSTSD::ggT(int64_t a, int64_t b)
{
    if (b <= 0)
        return 1;
    while (b != 0) {
        const int64_t r = a % b;
        a = b;
        b = r;
    }
    return a;
}

void CAtomSTSD::CalcPAR(int width, int height, int aspectX, int aspectY, int* hSpacing, int* vSpacing)
{
    // The picture size comes from the stream information: every factor is
    // kept within 16 bits, so the products fit 64-bit arithmetic and the
    // reduced terms fit the box's 32-bit fields.
    const int values[4] = {width, height, aspectX, aspectY};
    for (int value : values) {
        if (value <= 0 || value > 0xFFFF) {
            *hSpacing = *vSpacing = 0;
            return;
        }
    }
    // For 720 x 576 shown at 4:3, p is 3 * 720 = 2160 and q is 4 * 576 = 2304; their common
    // divisor is 144, which gives a pixel aspect of 16:15.
    const int64_t p = static_cast<int64_t>(aspectY) * width;
    const int64_t q = static_cast<int64_t>(aspectX) * height;
    const int64_t g = ggT(q, p);
    *hSpacing = static_cast<int>(q / g);
    *vSpacing = static_cast<int>(p / g);
}

// 16 bytes of box header, version and entry count, then one entry. The video's 110 is 86 bytes of
// fixed avc1 fields, 16 of pasp and 8 of avcC header. The audio's 82 is 36 bytes of fixed mp4a
// fields and 46 of esds. A field added to an entry has to be added here and to the size the entry
// writes for itself.
unsigned CAtomSTSD::GetAtomLength()
{
    if (kind == kTrackVideo)
        return 16 + 110 + (parameters ? parameters->avcConfigLength : 0);
    if (kind == kTrackAudio)
        return 16 + 82 + (parameters ? parameters->audioConfigLength[streamIndex] : 0);
    return 16 + kTextEntryLength;
}

void CAtomSTSD::WriteAtomContent(CBitBuffer* buffer)
{
    WriteType(buffer, "stsd");
    buffer->WriteVersionAndFlags(0, 0);
    buffer->Write32BitValueMotorola(1);
    if (kind == kTrackVideo)
        WriteVideoEntry(buffer);
    else if (kind == kTrackAudio)
        WriteAudioEntry(buffer);
    else
        WriteTextEntry(buffer);
}

// A QuickTime text sample description with default display settings: the
// chapter names are plain text samples.
void CAtomSTSD::WriteTextEntry(CBitBuffer* buffer)
{
    buffer->Write32BitValueMotorola(kTextEntryLength);
    WriteType(buffer, "text");
    buffer->WriteAlignedZeroBuffer(6);
    buffer->Write16BitValueMotorola(1);
    // Display flags, justification, background colour, text box, reserved,
    // font number and face, reserved, foreground colour, empty font name.
    buffer->WriteAlignedZeroBuffer(kTextEntryLength - 16);
}

void CAtomSTSD::WriteVideoEntry(CBitBuffer* buffer)
{
    const int configLength = parameters->avcConfigLength;
    buffer->Write32BitValueMotorola(110 + configLength);
    WriteType(buffer, "avc1");
    buffer->WriteAlignedZeroBuffer(6);
    buffer->Write16BitValueMotorola(1);
    buffer->Write16BitValueMotorola(0);
    buffer->Write16BitValueMotorola(0);
    for (int i = 0; i < 3; ++i)
        buffer->Write32BitValueMotorola(0);
    buffer->Write16BitValueMotorola(parameters->width);
    buffer->Write16BitValueMotorola(parameters->height);
    // 72 dots per inch in 16.16 fixed point, horizontal and then vertical.
    buffer->Write32BitValueMotorola(0x00480000);
    buffer->Write32BitValueMotorola(0x00480000);
    buffer->Write32BitValueMotorola(0);
    buffer->Write16BitValueMotorola(1);
    // The compressor name field, left empty at its fixed length of 32.
    buffer->WriteAlignedZeroBuffer(32);
    buffer->Write16BitValueMotorola(0x0018);
    buffer->Write16BitValueMotorola(0xFFFF);

    int hSpacing = 0;
    int vSpacing = 0;
    // The pasp box is written even when the result is 0:0, because the entry's fixed 110 bytes
    // include it.
    CalcPAR(parameters->width, parameters->height, parameters->aspectX, parameters->aspectY, &hSpacing, &vSpacing);
    buffer->Write32BitValueMotorola(16);
    WriteType(buffer, "pasp");
    buffer->Write32BitValueMotorola(hSpacing);
    buffer->Write32BitValueMotorola(vSpacing);

    buffer->Write32BitValueMotorola(8 + configLength);
    WriteType(buffer, "avcC");
    buffer->WriteBinaryBuffer(parameters->avcConfig, configLength);
}

void CAtomSTSD::WriteAudioEntry(CBitBuffer* buffer)
{
    const int i = streamIndex;
    const int configLength = parameters->audioConfigLength[i];
    buffer->Write32BitValueMotorola(82 + configLength);
    WriteType(buffer, "mp4a");
    buffer->WriteAlignedZeroBuffer(6);
    buffer->Write16BitValueMotorola(1);
    buffer->Write32BitValueMotorola(0);
    buffer->Write32BitValueMotorola(0);
    buffer->Write16BitValueMotorola(parameters->audioChannelCount[i]);
    buffer->Write16BitValueMotorola(parameters->audioSampleSize[i]);
    buffer->Write16BitValueMotorola(0);
    buffer->Write16BitValueMotorola(0);
    // A 16.16 fixed-point rate: 48000 becomes 0xBB800000.
    buffer->Write32BitValueMotorola(parameters->audioSampleRate[i] << 16);

    buffer->Write32BitValueMotorola(46 + configLength);
    WriteType(buffer, "esds");
    buffer->WriteVersionAndFlags(0, 0);
    buffer->Write8BitValue(3);
    // The descriptors are nested, and a length excludes its own tag and 4-byte length field. This
    // one holds 3 bytes, the decoder descriptor of 5 + 18 + configLength, and the last 3 bytes,
    // which adds up to 29 + configLength. With a 2-byte configuration the lengths are 31, 20 and
    // 2.
    buffer->Write4BytesDescriptorLength(configLength + 29);
    buffer->Write16BitValueMotorola(1);
    buffer->Write8BitValue(0);
    buffer->Write8BitValue(4);
    buffer->Write4BytesDescriptorLength(configLength + 18);
    // Object type 0x40 is MPEG-4 audio, and 0x15 is the audio stream type 5 shifted left by 2 with
    // the reserved low bit set.
    buffer->Write8BitValue(0x40);
    buffer->Write8BitValue(0x15);
    buffer->Write8BitValue(0);
    buffer->Write16BitValueMotorola(0);
    buffer->Write32BitValueMotorola(parameters->audioBitrate[i]);
    buffer->Write32BitValueMotorola(parameters->audioBitrate[i]);
    buffer->Write8BitValue(5);
    buffer->Write4BytesDescriptorLength(configLength);
    buffer->WriteBinaryBuffer(parameters->audioConfig[i], configLength);
    buffer->Write8BitValue(6);
    buffer->Write8BitValue(1);
    buffer->Write8BitValue(2);
}

unsigned CAtomSTTS::GetAtomLength()
{
    return 16 + 8 * (parameters ? parameters->timeToSampleCount[kind][streamIndex] : 0);
}

void CAtomSTTS::WriteAtomContent(CBitBuffer* buffer)
{
    const uint32_t count = parameters->timeToSampleCount[kind][streamIndex];
    WriteType(buffer, "stts");
    buffer->WriteVersionAndFlags(0, 0);
    buffer->Write32BitValueMotorola(count);
    // WriteTable counts single 32-bit values, and an entry is a pair, hence twice the count.
    WriteTable(buffer, parameters->timeToSample[kind][streamIndex], 2 * count);
}

unsigned CAtomCTTS::GetAtomLength()
{
    if (kind != kTrackVideo)
        return 0;
    return 16 + 8 * (parameters ? parameters->compositionOffsetCount : 0);
}

void CAtomCTTS::WriteAtomContent(CBitBuffer* buffer)
{
    const uint32_t count = parameters->compositionOffsetCount;
    WriteType(buffer, "ctts");
    buffer->WriteVersionAndFlags(0, 0);
    buffer->Write32BitValueMotorola(count);
    WriteTable(buffer, parameters->compositionOffsets, 2 * count);
}

void CAtomSTSC::WriteAtomContent(CBitBuffer* buffer)
{
    WriteType(buffer, "stsc");
    buffer->WriteVersionAndFlags(0, 0);
    // A single rule covers the whole track: from chunk 1 on, one sample per chunk, using sample
    // description 1. Since each sample is its own chunk, stco needs one position per sample.
    buffer->Write32BitValueMotorola(1);
    buffer->Write32BitValueMotorola(1);
    buffer->Write32BitValueMotorola(1);
    buffer->Write32BitValueMotorola(1);
}

unsigned CAtomSTSZ::GetAtomLength()
{
    return 20 + 4 * (parameters ? parameters->sampleSizeCount[kind][streamIndex] : 0);
}

void CAtomSTSZ::WriteAtomContent(CBitBuffer* buffer)
{
    const uint32_t count = parameters->sampleSizeCount[kind][streamIndex];
    WriteType(buffer, "stsz");
    buffer->WriteVersionAndFlags(0, 0);
    // A common sample size of 0 announces that the sizes differ and that the table below lists
    // them.
    buffer->Write32BitValueMotorola(0);
    buffer->Write32BitValueMotorola(count);
    WriteTable(buffer, parameters->sampleSizes[kind][streamIndex], count);
}

unsigned CAtomSTCO::GetAtomLength()
{
    // Depends on the number of positions and not on the offsets, so the header can be measured
    // before the offsets are known, and filling them in later moves nothing.
    return 16 + 4 * (parameters ? parameters->samplePositionCount[kind][streamIndex] : 0);
}

void CAtomSTCO::WriteAtomContent(CBitBuffer* buffer)
{
    const uint32_t count = parameters->samplePositionCount[kind][streamIndex];
    WriteType(buffer, "stco");
    buffer->WriteVersionAndFlags(0, 0);
    buffer->Write32BitValueMotorola(count);

    // Until the layout is fixed the offsets read as 0.
    WriteTable(buffer, parameters->chunkOffsets[kind][streamIndex], count);
}

unsigned CAtomSTSS::GetAtomLength()
{
    // Needed because stbl lists this box for audio and chapter tracks as well.
    if (kind != kTrackVideo)
        return 0;
    return 16 + 4 * (parameters ? parameters->syncSampleCount : 0);
}

void CAtomSTSS::WriteAtomContent(CBitBuffer* buffer)
{
    const uint32_t count = parameters->syncSampleCount;
    WriteType(buffer, "stss");
    buffer->WriteVersionAndFlags(0, 0);
    buffer->Write32BitValueMotorola(count);
    WriteTable(buffer, parameters->syncSamples, count);
}

// ---------------------------------------------------------------- track extras

unsigned CAtomTREF::GetAtomLength()
{
    // The same condition that makes the chapter track appear in the file, so the reference and the
    // track it points to are present or absent together. The 20 bytes are the 8-byte header and
    // one 12-byte chap entry.
    return parameters && parameters->sampleSizeCount[kTrackChapterText][0] > 0 ? 20 : 0;
}

void CAtomTREF::WriteAtomContent(CBitBuffer* buffer)
{
    WriteType(buffer, "tref");
    buffer->Write32BitValueMotorola(12);
    WriteType(buffer, "chap");
    buffer->Write32BitValueMotorola(kChapterTrackId);
}

void CAtomUDTA::WriteAtomContent(CBitBuffer* buffer)
{
    WriteType(buffer, "udta");
    // An 8-byte header and the six characters of a fixed name, written without a terminator; with
    // the header of udta this gives the stated 22 bytes.
    buffer->Write32BitValueMotorola(14);
    WriteType(buffer, "name");
    buffer->WriteAlignedChars("Stereo", 6);
}

void CAtomUUIDTrack::WriteAtomContent(CBitBuffer* buffer)
{
    WriteType(buffer, "uuid");
    WriteType(buffer, "USMT");
    buffer->WriteBinaryBuffer(kUuidTail, sizeof(kUuidTail));
    // The record closes the box: 24 bytes up to here plus 28 make 52. The 18 written below spans
    // from its own two bytes to the end of the record.
    buffer->Write32BitValueMotorola(28);
    WriteType(buffer, "MTDT");
    buffer->Write16BitValueMotorola(1);
    buffer->Write16BitValueMotorola(18);
    buffer->Write32BitValueMotorola(10);
    buffer->Write16BitValueMotorola(0x55C4);
    buffer->Write16BitValueMotorola(0);
    buffer->Write32BitValueMotorola(1);
    buffer->Write32BitValueMotorola(0);
}
