/*
 * Reads one cell record in two stages. The constructor copies the format blocks, notes where each
 * list lies without loading it, and moves the file on to the next record. AddCell later checks
 * once that the lists agree, appends them to the caller's tables and rebases the new entries by
 * what the tables held before. The file is shared and each read seeks first, so it must outlive
 * the record, and AddCell does not restore its position. Cells must be added in playing order,
 * since each one is placed after the end of those already there.
 */
#include "dvd/CellInformation.h"

#include "dvd/ByteOrder.h"
#include "dvd/VirtualFileSystem.h"

#include <stdlib.h>
#include <string.h>

using DVDBytes::LE16;
using DVDBytes::LE32;

namespace {

// Offsets in the video information block.
enum {
    kVideoWidth = 4, kVideoHeight = 8, kVideoStart = 12, kVideoFrameRate = 16, kVideoDuration = 20,
    kVideoBitrate = 24, kVideoConfigLength = 28, kVideoDataLength = 32, kVideoConfig = 36
};
// Offsets in the audio information block.
enum {
    // Here the data length comes before the configuration length, the reverse of the video block,
    // so the offsets of one block cannot be used for the other.
    kAudioPresence = 0, kAudioSampleRate = 4, kAudioChannels = 8, kAudioStart = 12, kAudioDuration = 16,
    kAudioBitrate = 20, kAudioDataLength = 24, kAudioConfigLength = 28, kAudioConfig = 32
};

const uint64_t kMaxStreamBytes = 0xFFFFFFFFull;

// New capacity for a list that must take `needed` entries of `entryBytes`;
// 0 when such a list could not be addressed.
uint64_t CheckedCapacity(uint64_t capacity, uint64_t entryBytes)
{
    // The limit of 2^31 - 1 bytes also keeps the byte counts that the Add functions cast to int
    // from overflowing. For pairs of 8 bytes it allows 268435455 entries.
    return capacity * entryBytes > 0x7FFFFFFFull ? 0 : capacity;
}

bool Grow(void** list, uint64_t entries, uint64_t entryBytes)
{
    if (CheckedCapacity(entries, entryBytes) == 0 && entries != 0)
        return false;
    // On failure the old block stays valid and *list still points to it, so the caller keeps its
    // data. One byte is requested for an empty list because realloc with size 0 may free the block
    // and return null.
    void* grown = realloc(*list, entries ? entries * entryBytes : 1);
    if (!grown)
        return false;
    *list = grown;
    return true;
}

// Finds the run holding `sample`: its index and the samples before it.
bool FindRun(int sample, unsigned count, const unsigned* list, unsigned* run, unsigned* before)
{
    if (sample < 0)
        return false;
    // The sum is 64-bit so that large run counts cannot wrap. With runs (3,100) and (2,50), sample
    // 4 is not below 3 but is below 5, which gives run 1 with 1 sample before it. A run of zero
    // samples can never match.
    uint64_t first = 0;
    for (unsigned k = 0; k < count; ++k) {
        if ((uint64_t)sample < first + list[2 * k]) {
            *run = k;
            *before = (unsigned)(sample - first);
            return true;
        }
        first += list[2 * k];
    }
    return false;
}

// Removes n samples from index `sample` on in one pass and returns their
// total duration; runs left empty are removed.
unsigned RemoveSamples(int sample, int n, unsigned* count, unsigned* list)
{
    unsigned run = 0;
    unsigned before = 0;
    unsigned total = 0;
    if (n <= 0 || !FindRun(sample, *count, list, &run, &before))
        return 0;
    // Removing 3 samples from index 1 of (3,100),(2,50) takes 2 from the first run and 1 from the
    // second. That leaves (1,100),(1,50) and returns 250. If n passes the end of the list, the
    // loop stops there and only the samples that exist are counted.
    unsigned remaining = (unsigned)n;
    unsigned k = run;
    while (remaining > 0 && k < *count) {
        // Samples in front of the start index stay, so they are not available in the first run;
        // later runs are taken from their beginning.
        const unsigned available = list[2 * k] - (k == run ? before : 0);
        const unsigned taken = available < remaining ? available : remaining;
        list[2 * k] -= taken;
        total += taken * list[2 * k + 1];
        remaining -= taken;
        ++k;
    }
    // Closes the holes in place. The write index never passes the read index, so no run is
    // overwritten before it has been copied.
    unsigned kept = 0;
    for (unsigned i = 0; i < *count; ++i) {
        if (list[2 * i] == 0)
            continue;
        list[2 * kept] = list[2 * i];
        list[2 * kept + 1] = list[2 * i + 1];
        ++kept;
    }
    *count = kept;
    return total;
}

} // namespace

CCellInformation::CCellInformation(CVirtualFileSystem* f, int, int* audioMask)
    : next(0), file(f), fileLength(f->FileLength()), record(f->CurrentFilePosition()), valid(true), checked(false),
      vob(0), cell(0)
{
    memset(videoInfo, 0, sizeof(videoInfo));
    memset(audioInfo, 0, sizeof(audioInfo));
    memset(&video, 0, sizeof(video));
    memset(audio, 0, sizeof(audio));
    memset(subpictures, 0, sizeof(subpictures));
    // Audio blocks are filled only for streams with an offset in the header. The rest keep this
    // mark, which AddCell rejects by asking for a presence above zero.
    for (int i = 0; i < kAudioStreams; ++i)
        memset(audioInfo[i], 0xFF, 4); // presence -1: not in this cell

    unsigned char header[kHeaderSize];
    if (!ReadBytesAt(record, header, kHeaderSize)) {
        valid = false;
        // With the position at the end, a reader that goes on from here finds no further records.
        file->Seek(fileLength);
        return;
    }
    const int nextOffset = (int)LE32(header + 4);
    vob = (int)LE32(header + 8);
    cell = (int)LE32(header + 12);
    const int videoOffset = (int)LE32(header + 16);
    // Section offsets count from the start of the record. Video is required, so an offset of zero
    // or less makes the record invalid, while for audio and sub-pictures it only means that the
    // stream is absent.
    valid = videoOffset > 0 && ReadVideoSection(record + videoOffset);
    for (int i = 0; i < kAudioStreams; ++i) {
        const int offset = (int)LE32(header + 20 + 4 * i);
        if (offset <= 0)
            continue;
        *audioMask |= 1 << i;
        // The mask bit is already set at this point, so the stream is reported even when the
        // record turns out invalid. Once one section has failed, the remaining ones are not read.
        valid = valid && ReadAudioSection(i, record + offset);
    }
    for (int j = 0; j < kSubpictureStreams; ++j) {
        const int offset = (int)LE32(header + 52 + 4 * j);
        if (offset > 0)
            valid = valid && ReadSubpictureSection(j, record + offset);
    }
    // A record must move the reader on, or the file would never end.
    if (nextOffset < kHeaderSize) {
        valid = false;
        file->Seek(fileLength);
        return;
    }
    file->Seek(record + nextOffset);
}

bool CCellInformation::ReadBytesAt(long long position, void* buffer, int count)
{
    // Every read is checked against the length taken at construction, so a wrong offset in the
    // record fails here instead of reaching the file.
    if (position < 0 || count < 0 || position + count > fileLength)
        return false;
    file->Seek(position);
    return file->ReadBytes(buffer, count) == count;
}

uint32_t CCellInformation::InfoField(const unsigned char* info, int offset) const
{
    return LE32(info + offset);
}

// Reads a list's count at list->position and checks that its entries lie
// inside the file; advances list->position to the list's end afterwards is
// the caller's business.
bool CCellInformation::ReadList(ListAt* list, int entryBytes)
{
    unsigned char count[4];
    if (!ReadBytesAt(list->position, count, 4))
        return false;
    list->count = LE32(count);
    // The product is formed in 64 bits, so a huge count cannot wrap to a small size. The right
    // side is never negative, because the four bytes of the count have just been read from inside
    // the file.
    return (uint64_t)list->count * (uint64_t)entryBytes <= (uint64_t)(fileLength - list->position - 4);
}

// Walks the lists of a section that start at `at`: remembers where each one
// lies and checks that its entries fit the file.
bool CCellInformation::ReadLists(long long at, ListAt* const* lists, const int* entryBytes, int count)
{
    // The lists lie back to back, each with a 4-byte count in front, so the array order must be
    // the file order. A list at 1000 with 10 entries of 8 bytes takes 84 bytes, and the next one
    // starts at 1084. After a failure the later positions are unknown, so the walk stops.
    for (int i = 0; i < count; ++i) {
        lists[i]->position = at;
        if (!ReadList(lists[i], entryBytes[i]))
            return false;
        at += 4 + (long long)lists[i]->count * entryBytes[i];
    }
    return true;
}

bool CCellInformation::ReadVideoSection(long long position)
{
    const long long at = position + 4;
    // AddCell copies as many configuration bytes as the block states, and this is where that
    // length is limited.
    if (!ReadBytesAt(at, videoInfo, kVideoInfoSize) || InfoField(videoInfo, kVideoConfigLength) > kMaxConfigLength)
        return false;
    ListAt* const lists[7] = {&video.durations, &video.keyFrames, &video.sizes, &video.positions,
                              &video.compositionOffsets, &video.nalUnits, &video.pieces};
    // Entry sizes run parallel to the list pointers: 8 for pairs of 32-bit values, 4 for single
    // values, 6 for a piece with its 32-bit position and 16-bit length. A change to one array
    // needs the same change in the other.
    const int entryBytes[7] = {8, 4, 4, 4, 8, 8, 6};
    video.present = ReadLists(at + kVideoInfoSize, lists, entryBytes, 7);
    return video.present;
}

bool CCellInformation::ReadAudioSection(int stream, long long position)
{
    const long long at = position + 8;
    unsigned char* info = audioInfo[stream];
    if (!ReadBytesAt(at, info, kAudioInfoSize) || InfoField(info, kAudioConfigLength) > kMaxConfigLength)
        return false;
    Section& s = audio[stream];
    ListAt* const lists[4] = {&s.durations, &s.sizes, &s.positions, &s.pieces};
    const int entryBytes[4] = {8, 4, 4, 6};
    s.present = ReadLists(at + kAudioInfoSize, lists, entryBytes, 4);
    return s.present;
}

bool CCellInformation::ReadSubpictureSection(int stream, long long position)
{
    Section& s = subpictures[stream];
    ListAt* const lists[4] = {&s.sizes, &s.positions, &s.startTimes, &s.pieces};
    const int entryBytes[4] = {4, 4, 4, 6};
    // The information block is stepped over without being copied; AddCell uses only the lists of a
    // sub-picture stream.
    s.present = ReadLists(position + 8 + kSubpictureInfoSize, lists, entryBytes, 4);
    return s.present;
}

// ---------------------------------------------------------------- checks

// Reads a list in blocks and hands every entry to `visit`; false when the
// file ends early or `visit` refuses an entry.
template <class Visit>
bool CCellInformation::VisitEntries(const ListAt& list, int entryBytes, Visit visit)
{
    // 24 KiB divides evenly by the entry sizes 4, 6 and 8, giving 6144, 4096 or 3072 entries per
    // block. Memory use stays the same however long the list is. An empty list succeeds without a
    // read.
    unsigned char block[24 * 1024];
    const uint32_t perBlock = sizeof(block) / entryBytes;
    for (uint32_t done = 0; done < list.count;) {
        const uint32_t n = list.count - done < perBlock ? list.count - done : perBlock;
        if (!ReadBytesAt(list.position + 4 + (long long)done * entryBytes, block, (int)(n * entryBytes)))
            return false;
        for (uint32_t i = 0; i < n; ++i)
            if (!visit(block + i * entryBytes))
                return false;
        done += n;
    }
    return true;
}

bool CCellInformation::ReadSampleCount(const ListAt& durations, uint64_t* samples)
{
    *samples = 0;
    // Only the count of each pair is added, in 64 bits, so a wrapped total cannot pass for the
    // 32-bit counts it is compared with.
    return VisitEntries(durations, 8, [samples](const unsigned char* pair) {
        *samples += LE32(pair);
        return true;
    });
}

bool CCellInformation::PiecesFit(const ListAt& pieces)
{
    return VisitEntries(pieces, 6, [](const unsigned char* piece) {
        // The length is a signed 16-bit value, so zero and negative lengths are refused first. A
        // piece that starts 48 bytes before the end of its sector can then be at most 48 bytes
        // long.
        const int length = (int16_t)LE16(piece + 4);
        return length > 0 && (LE32(piece) % kSectorSize) + length <= kSectorSize;
    });
}

// The lists of one stream must describe the same samples, key frames must
// name samples of the cell, and every piece must lie inside its sector.
bool CCellInformation::Consistent()
{
    // Video needs no test for presence, because AddCell gets here only with a valid record and
    // validity requires a video section. Equal counts matter later, when AddCell drops the same
    // number of leading entries from sizes and positions.
    uint64_t samples = 0;
    if (!ReadSampleCount(video.durations, &samples) || samples != video.sizes.count
        || samples != video.positions.count || !PiecesFit(video.pieces))
        return false;
    // Composition offsets are optional, but once present they must cover exactly the video
    // samples.
    if (video.compositionOffsets.count > 0) {
        uint64_t offsets = 0;
        if (!ReadSampleCount(video.compositionOffsets, &offsets) || offsets != samples)
            return false;
    }
    // Key frames are numbered from 1. The lambda holds its own copy of the video sample count, so
    // reusing the variable for audio below does not affect it.
    const bool keyFramesInCell = VisitEntries(video.keyFrames, 4, [samples](const unsigned char* value) {
        return LE32(value) >= 1 && LE32(value) <= samples;
    });
    if (!keyFramesInCell)
        return false;
    for (int i = 0; i < kAudioStreams; ++i) {
        const Section& s = audio[i];
        if (!s.present)
            continue;
        if (!ReadSampleCount(s.durations, &samples) || samples != s.sizes.count || samples != s.positions.count
            || !PiecesFit(s.pieces))
            return false;
    }
    for (int j = 0; j < kSubpictureStreams; ++j) {
        const Section& s = subpictures[j];
        if (s.present && (s.sizes.count != s.positions.count || s.sizes.count != s.startTimes.count
                          || !PiecesFit(s.pieces)))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------- list operations

bool CCellInformation::AddIntList(const ListAt& list, int width, unsigned* count, unsigned** values, unsigned* capacity)
{
    const uint64_t n = list.count;
    if (*count + n > *capacity) {
        // Leaves room for several more cells of similar size, so that not every cell reallocates:
        // an empty table that takes 100 entries gets a capacity of 1056.
        const uint64_t grown = *count + 8 * n + 256;
        if (!Grow((void**)values, grown, 4ull * width))
            return false;
        *capacity = (unsigned)grown;
    }
    // Counts and capacities are in entries of `width` values, hence the factor. The file bytes are
    // read straight into the tail and converted in place. The count is raised only afterwards, so
    // after a failed read the unfinished tail stays outside the table.
    unsigned* tail = *values + (uint64_t)*count * width;
    if (!ReadBytesAt(list.position + 4, tail, (int)(n * 4 * width)))
        return false;
    for (uint64_t i = 0; i < n * width; ++i)
        tail[i] = LE32((const unsigned char*)&tail[i]);
    *count += (unsigned)n;
    return true;
}

bool CCellInformation::AddIntListAndAddVal(const ListAt& list, int add, int* count, unsigned** values)
{
    const uint64_t n = list.count;
    // No capacity is kept for this list, so each call resizes it to exactly the entries it will
    // hold.
    if (!Grow((void**)values, (uint64_t)*count + n, 4))
        return false;
    unsigned* tail = *values + *count;
    if (!ReadBytesAt(list.position + 4, tail, (int)(n * 4)))
        return false;
    for (uint64_t i = 0; i < n; ++i)
        tail[i] = LE32((const unsigned char*)&tail[i]) + add;
    *count += (int)n;
    return true;
}

bool CCellInformation::AddBlockList(const ListAt& list, unsigned* count, _BlockPosition** blocks, unsigned* capacity)
{
    const uint64_t n = list.count;
    if (*count + n > *capacity) {
        const uint64_t grown = *count + 8 * n + 256;
        if (!Grow((void**)blocks, grown, sizeof(_BlockPosition)))
            return false;
        *capacity = (unsigned)grown;
    }
    _BlockPosition* tail = *blocks + *count;
    // Entries are read directly over the array, which requires _BlockPosition to have exactly the
    // 6 bytes of an entry in the file.
    if (!ReadBytesAt(list.position + 4, tail, (int)(n * sizeof(_BlockPosition))))
        return false;
    for (uint64_t i = 0; i < n; ++i) {
        const unsigned char* raw = (const unsigned char*)&tail[i];
        // Both fields are decoded before either is stored, because `raw` points at the very
        // element being written.
        const uint32_t position = LE32(raw);
        const int16_t length = (int16_t)LE16(raw + 4);
        tail[i].position = position;
        tail[i].length = length;
    }
    *count += (unsigned)n;
    return true;
}

bool CCellInformation::AddNALList(const ListAt& list, unsigned* count, _NALUnit** units, unsigned add)
{
    const uint64_t n = list.count;
    if (!Grow((void**)units, (uint64_t)*count + n, sizeof(_NALUnit)))
        return false;
    _NALUnit* tail = *units + *count;
    // As with the pieces, the array receives the raw file bytes, so _NALUnit must have the 8 bytes
    // of a file entry. Each position is then moved by `add`, while the size stays as read.
    if (!ReadBytesAt(list.position + 4, tail, (int)(n * sizeof(_NALUnit))))
        return false;
    for (uint64_t i = 0; i < n; ++i) {
        const unsigned char* raw = (const unsigned char*)&tail[i];
        const uint32_t position = LE32(raw);
        const uint32_t size = LE32(raw + 4);
        tail[i].position = position + add;
        tail[i].size = size;
    }
    *count += (unsigned)n;
    return true;
}

void CCellInformation::AdaptFrameOffsets(unsigned first, unsigned end, unsigned* values, unsigned add)
{
    for (unsigned i = first; i < end; ++i)
        values[i] += add;
}

unsigned CCellInformation::GetDuration(unsigned n, const unsigned* pairs)
{
    unsigned total = 0;
    // The runs (3,100),(2,50) span 3 * 100 + 2 * 50 = 400.
    for (unsigned i = 0; i < n; ++i)
        total += pairs[2 * i] * pairs[2 * i + 1];
    return total;
}

bool CCellInformation::AddDuration(int sample, unsigned add, unsigned* count, unsigned** list, unsigned* capacity)
{
    unsigned run = 0;
    unsigned before = 0;
    if (!FindRun(sample, *count, *list, &run, &before))
        return true; // a sample beyond the list changes nothing
    unsigned* runs = *list;
    const unsigned samples = runs[2 * run];
    const unsigned delta = runs[2 * run + 1];
    // A run of one sample can change its value directly; in a longer run the sample must first be
    // split off, or its neighbours would get the time too.
    if (samples == 1) {
        runs[2 * run + 1] += add;
        return true;
    }
    // Adding 40 to the third sample of (5,100) gives (2,100),(1,140),(2,100), two runs more. The
    // first sample gives (1,140),(4,100) and the last (4,100),(1,140), one run more each.
    const bool middle = before > 0 && before < samples - 1;
    const unsigned extra = middle ? 2 : 1;
    if (*count + extra > *capacity) {
        const uint64_t grown = (uint64_t)*count + 2048 + extra;
        if (!Grow((void**)list, grown, 8))
            return false;
        *capacity = (unsigned)grown;
        // Growing may have moved the list, so the old pointer must not be used any more.
        runs = *list;
    }
    // The runs behind are moved up before the count changes and before the split is written, since
    // the split takes up the places right after this run.
    memmove(&runs[2 * (run + 1 + extra)], &runs[2 * (run + 1)], (size_t)(*count - run - 1) * 8);
    *count += extra;
    unsigned pairs[6];
    if (before == 0) {
        const unsigned split[4] = {1, delta + add, samples - 1, delta};
        memcpy(pairs, split, sizeof(split));
    } else if (!middle) {
        const unsigned split[4] = {samples - 1, delta, 1, delta + add};
        memcpy(pairs, split, sizeof(split));
    } else {
        const unsigned split[6] = {before, delta, 1, delta + add, samples - before - 1, delta};
        memcpy(pairs, split, sizeof(split));
    }
    memcpy(&runs[2 * run], pairs, (size_t)(extra + 1) * 8);
    return true;
}

unsigned CCellInformation::RemoveFrameDuration(int sample, unsigned* count, unsigned** list)
{
    return RemoveSamples(sample, 1, count, *list);
}

bool CCellInformation::RemoveFrameDurations(int sample, int n, unsigned* count, unsigned** list, unsigned* capacity)
{
    // After the removal the same index names the first sample that followed the gap, and it takes
    // over the removed time. Removing 2 samples from index 0 of (3,100),(2,50) leaves
    // (1,300),(2,50), still 400 in total. If no sample follows, the time goes with the removed
    // ones.
    const unsigned total = RemoveSamples(sample, n, count, *list);
    return AddDuration(sample, total, count, list, capacity);
}

// ---------------------------------------------------------------- adding the cell

bool CCellInformation::AddCell(CMP4Parameters* p, bool firstVideo, const bool* audioNeeded, bool)
{
    if (!valid)
        return false;
    // The lists are read through once for this check and the result is kept in `valid`, so adding
    // the same cell again does not repeat it.
    if (!checked) {
        valid = Consistent();
        checked = true;
        if (!valid)
            return false;
    }
    // Offsets in the virtual file are 32-bit: a stream that would pass them
    // cannot be described.
    if (p->streamLength[0] + (uint64_t)InfoField(videoInfo, kVideoDataLength) > kMaxStreamBytes)
        return false;
    // Index 0 of streamLength is the video and 1 + i is audio stream i. All streams are tested
    // before any table is touched.
    for (int i = 0; i < kAudioStreams; ++i)
        if (audio[i].present && p->streamLength[1 + i] + (uint64_t)InfoField(audioInfo[i], kAudioDataLength) > kMaxStreamBytes)
            return false;

    // 1. Formats of streams not yet known.
    if (firstVideo) {
        p->width = (int)InfoField(videoInfo, kVideoWidth);
        p->height = (int)InfoField(videoInfo, kVideoHeight);
        p->frameRateCode = InfoField(videoInfo, kVideoFrameRate);
        p->videoBitrate = InfoField(videoInfo, kVideoBitrate);
        p->avcConfigLength = (int)InfoField(videoInfo, kVideoConfigLength);
        memcpy(p->avcConfig, videoInfo + kVideoConfig, p->avcConfigLength);
    }
    for (int i = 0; i < kAudioStreams; ++i) {
        const unsigned char* info = audioInfo[i];
        // A format is taken only from a cell that really carries the stream; the -1 set by the
        // constructor fails this test.
        if (!audioNeeded[i] || (int)InfoField(info, kAudioPresence) <= 0)
            continue;
        p->audioBitrate[i] = InfoField(info, kAudioBitrate);
        p->audioChannelCount[i] = InfoField(info, kAudioChannels);
        p->audioSampleRate[i] = InfoField(info, kAudioSampleRate);
        p->audioConfigLength[i] = (int)InfoField(info, kAudioConfigLength);
        memcpy(p->audioConfig[i], info + kAudioConfig, p->audioConfigLength[i]);
        p->audioSampleSize[i] = 16;
        p->trackSlotCount = kTrackSlots;
    }

    // 2. Where each stream ends before this cell.
    const int64_t videoEnd = (int64_t)GetDuration(p->timeToSampleCount[kTrackVideo][0], p->timeToSample[kTrackVideo][0])
                             + p->videoDelay;
    // The ends include the delay before the first sample and must be taken before step 5 lengthens
    // the lists. They are signed because the gaps computed from them can be negative.
    int64_t audioEnd[kAudioStreams];
    for (int i = 0; i < kAudioStreams; ++i)
        audioEnd[i] = (int64_t)GetDuration(p->timeToSampleCount[kTrackAudio][i], p->timeToSample[kTrackAudio][i])
                      + p->audioDelay[i];

    // 4. Counts before the cell.
    const unsigned videoSamplesBefore = p->sampleSizeCount[kTrackVideo][0];
    // These counts mark where the entries of this cell will begin. Step 6 rebases from there on,
    // and step 7 uses the sample counts as the index of the cell's first new sample.
    const unsigned videoPositionsBefore = p->samplePositionCount[kTrackVideo][0];
    const unsigned keyFramesBefore = p->syncSampleCount;
    unsigned audioSamplesBefore[kAudioStreams];
    unsigned audioPositionsBefore[kAudioStreams];
    for (int i = 0; i < kAudioStreams; ++i) {
        audioSamplesBefore[i] = p->sampleSizeCount[kTrackAudio][i];
        audioPositionsBefore[i] = p->samplePositionCount[kTrackAudio][i];
    }

    // 5. Append the lists.
    bool ok = AddIntList(video.durations, 2, &p->timeToSampleCount[kTrackVideo][0], &p->timeToSample[kTrackVideo][0],
                         &p->timeToSampleCapacity[kTrackVideo][0]);
    for (int i = 0; ok && i < kAudioStreams; ++i)
        if (audio[i].present)
            ok = AddIntList(audio[i].durations, 2, &p->timeToSampleCount[kTrackAudio][i],
                            &p->timeToSample[kTrackAudio][i], &p->timeToSampleCapacity[kTrackAudio][i]);
    for (int j = 0; ok && j < kSubpictureStreams; ++j)
        if (subpictures[j].present)
            ok = AddIntListAndAddVal(subpictures[j].startTimes, (int)videoEnd, &p->subpictureTimeCount[j],
                                     &p->subpictureTimes[j]);
    ok = ok && AddIntList(video.keyFrames, 1, &p->syncSampleCount, &p->syncSamples, &p->syncSampleCapacity);
    // Three parallel arrays describe each stream once, so that the loops below can append sizes,
    // positions and pieces alike for video, audio and sub-pictures.
    const Section* sections[1 + kAudioStreams + kSubpictureStreams];
    int kinds[1 + kAudioStreams + kSubpictureStreams];
    int streams[1 + kAudioStreams + kSubpictureStreams];
    int sectionCount = 0;
    sections[sectionCount] = &video;
    kinds[sectionCount] = kTrackVideo;
    streams[sectionCount++] = 0;
    for (int i = 0; i < kAudioStreams; ++i) {
        sections[sectionCount] = &audio[i];
        kinds[sectionCount] = kTrackAudio;
        streams[sectionCount++] = i;
    }
    for (int j = 0; j < kSubpictureStreams; ++j) {
        sections[sectionCount] = &subpictures[j];
        kinds[sectionCount] = kTrackSubpicture;
        streams[sectionCount++] = j;
    }
    for (int s = 0; ok && s < sectionCount; ++s)
        if (sections[s]->present)
            ok = AddIntList(sections[s]->sizes, 1, &p->sampleSizeCount[kinds[s]][streams[s]],
                            &p->sampleSizes[kinds[s]][streams[s]], &p->sampleSizeCapacity[kinds[s]][streams[s]]);
    for (int s = 0; ok && s < sectionCount; ++s)
        if (sections[s]->present)
            ok = AddIntList(sections[s]->positions, 1, &p->samplePositionCount[kinds[s]][streams[s]],
                            &p->samplePositions[kinds[s]][streams[s]],
                            &p->samplePositionCapacity[kinds[s]][streams[s]]);
    ok = ok && AddIntList(video.compositionOffsets, 2, &p->compositionOffsetCount, &p->compositionOffsets,
                          &p->compositionOffsetCapacity);
    // NAL positions are rebased while they are appended, unlike the sample positions in step 6.
    // Both need streamLength[0] as it was before this cell.
    ok = ok && AddNALList(video.nalUnits, &p->nalUnitCount, &p->nalUnits, p->streamLength[0]);
    for (int s = 0; ok && s < sectionCount; ++s)
        if (sections[s]->present)
            ok = AddBlockList(sections[s]->pieces, &p->blockCount[kinds[s]][streams[s]], &p->blocks[kinds[s]][streams[s]],
                              &p->blockCapacity[kinds[s]][streams[s]]);
    if (!ok)
        return false;

    // 6. Rebase the appended positions and key frames.
    AdaptFrameOffsets(videoPositionsBefore, p->samplePositionCount[kTrackVideo][0], p->samplePositions[kTrackVideo][0],
                      p->streamLength[0]);
    for (int i = 0; i < kAudioStreams; ++i)
        if (audio[i].present)
            AdaptFrameOffsets(audioPositionsBefore[i], p->samplePositionCount[kTrackAudio][i],
                              p->samplePositions[kTrackAudio][i], p->streamLength[1 + i]);
    // Key frames are sample numbers, so they move by the sample count and not by bytes: key frame
    // 1 of a cell added after 500 samples becomes 501.
    AdaptFrameOffsets(keyFramesBefore, p->syncSampleCount, p->syncSamples, videoSamplesBefore);

    // 7. Align the streams at the cell boundary: the video goes on without a
    // gap, and no audio stream of this cell starts before its previous end.
    const int64_t origin = videoEnd - (int64_t)InfoField(videoInfo, kVideoStart);
    int64_t videoGap = 0;
    int64_t audioGap[kAudioStreams];
    for (int i = 0; i < kAudioStreams; ++i)
        audioGap[i] = origin + (int64_t)InfoField(audioInfo[i], kAudioStart) - audioEnd[i];
    for (int i = 0; i < kAudioStreams; ++i) {
        if (!audio[i].present || InfoField(audioInfo[i], kAudioDataLength) == 0 || audioGap[i] >= 0)
            continue;
        // An overlap is resolved by moving the whole cell later, so video and all audio streams
        // shift together and stay in step. In the example above everything moves by 50, and that
        // stream's gap becomes 0.
        const int64_t shift = -audioGap[i];
        videoGap += shift;
        for (int k = 0; k < kAudioStreams; ++k)
            audioGap[k] += shift;
    }
    if (videoGap > 0) {
        // AddDuration counts samples from 0, so this index is the first sample of the new cell,
        // which takes the extra time. Without earlier samples the time goes into the delay before
        // the track.
        if (videoSamplesBefore > 0)
            ok = AddDuration((int)videoSamplesBefore, (unsigned)videoGap, &p->timeToSampleCount[kTrackVideo][0],
                             &p->timeToSample[kTrackVideo][0], &p->timeToSampleCapacity[kTrackVideo][0]);
        else
            p->videoDelay += (uint32_t)videoGap;
    }
    for (int i = 0; ok && i < kAudioStreams; ++i) {
        if (audioGap[i] <= 0)
            continue;
        // A stream with earlier samples but none in this cell has no sample at this index, and
        // AddDuration then changes nothing. A stream that has had no samples yet only collects
        // delay.
        if (audioSamplesBefore[i] > 0)
            ok = AddDuration((int)audioSamplesBefore[i], (unsigned)audioGap[i], &p->timeToSampleCount[kTrackAudio][i],
                             &p->timeToSample[kTrackAudio][i], &p->timeToSampleCapacity[kTrackAudio][i]);
        else
            p->audioDelay[i] += (uint32_t)audioGap[i];
    }
    if (!ok)
        return false;

    // 8. Stream lengths.
    p->streamLength[0] += InfoField(videoInfo, kVideoDataLength);
    // The lengths are raised this late because the appends and the rebasing above need the old
    // values.
    for (int i = 0; i < kAudioStreams; ++i)
        if (audio[i].present)
            p->streamLength[1 + i] += InfoField(audioInfo[i], kAudioDataLength);

    // 9. A title starts with a key frame: frames before the first one are
    // dropped and their time goes to the new first frame.
    if (firstVideo && p->syncSampleCount > 0 && p->syncSamples[0] > 1) {
        // If the first key frame is sample 4, three frames are dropped and every key frame number
        // falls by 3, so the first becomes 1.
        const unsigned dropped = p->syncSamples[0] - 1;
        for (unsigned k = 0; k < p->syncSampleCount; ++k)
            p->syncSamples[k] -= dropped;
        if (!RemoveFrameDurations(0, (int)dropped, &p->timeToSampleCount[kTrackVideo][0],
                                  &p->timeToSample[kTrackVideo][0], &p->timeToSampleCapacity[kTrackVideo][0]))
            return false;
        unsigned* sizes = p->sampleSizes[kTrackVideo][0];
        unsigned* positions = p->samplePositions[kTrackVideo][0];
        // The consistency check keeps key frames within the samples, so fewer entries are dropped
        // than exist. The remaining positions keep their values, because the bytes of the dropped
        // frames stay in the stream.
        memmove(sizes, sizes + dropped, (size_t)(p->sampleSizeCount[kTrackVideo][0] - dropped) * 4);
        memmove(positions, positions + dropped, (size_t)(p->samplePositionCount[kTrackVideo][0] - dropped) * 4);
        p->sampleSizeCount[kTrackVideo][0] -= dropped;
        p->samplePositionCount[kTrackVideo][0] -= dropped;
        // Composition offsets are not a span of time, so the removed total is ignored instead of
        // being passed on to the next frame.
        RemoveSamples(0, (int)dropped, &p->compositionOffsetCount, p->compositionOffsets);
    }

    // 10. Durations: what the samples span, with the time that alignment
    // added at cell boundaries, so that a track's edit covers every sample.
    p->trackDuration[kTrackVideo][0] = GetDuration(p->timeToSampleCount[kTrackVideo][0], p->timeToSample[kTrackVideo][0]);
    // Computed anew from the whole list instead of being added up per cell. The delays before the
    // tracks are not part of it.
    for (int i = 0; i < kAudioStreams; ++i)
        p->trackDuration[kTrackAudio][i] = GetDuration(p->timeToSampleCount[kTrackAudio][i], p->timeToSample[kTrackAudio][i]);
    return true;
}
