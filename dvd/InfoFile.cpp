/*
 * Presents the chosen cells of a DVD title as one MP4 file that never exists as a whole: its bytes
 * are computed when they are asked for. OpenFile loads the cell records, AddCell appends their
 * sample tables to parameters, and Finalize places every sample in the layout; only then does Read
 * deliver, taking the header from tree and the samples from sampleFile. Nearly all steps work on
 * parameters, whose arrays CloseFile frees. Reads also move cursors and refill caches kept in the
 * object, so calls have to come one after another.
 */
#include "dvd/InfoFile.h"

#include "dvd/CellInformation.h"
#include "dvd/MP4File.h"
#include "dvd/SubpictureDecoder.h"
#include "dvd/VirtualFileSystem.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

const uint32_t kReservedHeaderSize = 16777216;
const uint64_t kMaxFileLength = 0xFFFFFFFFull;
const int kMaxChapterName = 16;

// The end time of every sample of a run-length duration list, from `start`.
class SampleClock {
public:
    SampleClock(const uint32_t* runs, uint32_t count, uint32_t start)
        : runs(runs), count(count), run(0), left(count ? runs[0] : 0), time(start) {}

    // Each run is a pair of sample count and duration. Runs (2, 100) and (1, 50) from start 10
    // give 110, 210 and 260; further calls repeat 260, since the list has nothing left to add.
    // Runs with a count of 0 are skipped.
    uint32_t Next()
    {
        while (left == 0 && run + 1 < count)
            left = runs[2 * ++run];
        if (left > 0) {
            time += runs[2 * run + 1];
            --left;
        }
        return time;
    }

private:
    const uint32_t* runs;
    uint32_t count;
    uint32_t run;
    uint32_t left;
    uint32_t time;
};

} // namespace

CInfoFile::CInfoFile()
    : sortBuffer(0), chapterText(0), chapterCount(0), cells(0), infoFile(0), sampleFile(0), subpicture(0), tree(0), finalized(false), lastError(""),
      isPAL(false)
{
    memset(readAhead, 0, sizeof(readAhead));
    activeWindowCount = 0;
    memset(&parameters, 0, sizeof(parameters));
    memset(palette, 0, sizeof(palette));
    // CloseFile frees what the pointers in parameters name, so they had to be cleared before this
    // first call.
    CloseFile();
}

CInfoFile::~CInfoFile()
{
    CloseFile();
    // The windows outlive CloseFile, which only sets their lengths to 0, so a reopened object uses
    // them again; activeWindows lists the slots that have one.
    for (int w = 0; w < activeWindowCount; ++w)
        free(readAhead[activeWindows[w]]);
}

void CInfoFile::CloseFile()
{
    for (int k = 0; k < kTrackKinds; ++k) {
        for (int s = 0; s < kMaxStreams; ++s) {
            free(parameters.timeToSample[k][s]);
            free(parameters.sampleSizes[k][s]);
            free(parameters.samplePositions[k][s]);
            free(parameters.blocks[k][s]);
            free(parameters.blockIndex[k][s]);
            free(parameters.chunkOffsets[k][s]);
        }
    }
    for (int j = 0; j < kSubpictureStreams; ++j)
        free(parameters.subpictureTimes[j]);
    free(parameters.syncSamples);
    free(parameters.compositionOffsets);
    free(parameters.nalUnits);
    free(parameters.muxElements);
    free(sortBuffer);
    sortBuffer = 0;
    while (cells) {
        CCellInformation* next = cells->next;
        delete cells;
        cells = next;
    }
    delete infoFile;
    delete sampleFile;
    delete tree;
    infoFile = sampleFile = 0;
    tree = 0;

    // Clearing the freed pointers lets CloseFile run again, as the destructor does after an
    // explicit close. It also drops the still time and audio languages, so their setters have to
    // be called after OpenFile.
    memset(&parameters, 0, sizeof(parameters));
    parameters.trackSlotCount = kTrackSlots;
    parameters.headerSize = kReservedHeaderSize;
    // All bits set reads as -1, a number no piece has, so ReadBlock cannot take an old cache entry
    // for a match.
    memset(cachedPiece, 0xFF, sizeof(cachedPiece));
    memset(cursorPiece, 0, sizeof(cursorPiece));
    memset(cursorOffset, 0, sizeof(cursorOffset));
    nalCursor = 0;
    memset(readAheadLength, 0, sizeof(readAheadLength));
    free(chapterText);
    chapterText = 0;
    chapterCount = 0;
    finalized = false;
    lastError = "";
}

bool CInfoFile::OpenFile(CZIPFile* package, char* name, int defaultAudio, int sub)
{
    CloseFile();
    subpicture = sub;
    if (!package || !name || strlen(name) < 3) {
        Fail("No stream information file was named.");
        return false;
    }
    infoFile = new CVirtualFileSystem(package);
    infoFile->OpenFile(name);
    // The caller's string is changed in place: "movie.abc" becomes "movie.xvo". It must be
    // writable, and the information file has to be opened before this line.
    memcpy(name + strlen(name) - 3, "xvo", 3);
    sampleFile = new CVirtualFileSystem(package);
    sampleFile->OpenFile(name);

    int audioMask = 0;
    bool intact = true;
    infoFile->Seek(0);
    // Each record reads itself from the current position and so moves the loop forward. An invalid
    // one ends the loop but is already in the list, where CloseFile frees it.
    while (intact && infoFile->CurrentFilePosition() < infoFile->FileLength()) {
        CCellInformation* record = new CCellInformation(infoFile, sub, &audioMask);
        record->next = cells;
        cells = record;
        intact = record->IsValid();
    }
    tree = new CMP4File(audioMask, defaultAudio);
    tree->SetParameters(&parameters);
    if (!intact)
        Fail("The stream information of the title is damaged.");
    return intact;
}

void CInfoFile::SetAudioInformation(const _AudioLanguage* entries)
{
    // Only the pointer is kept, so the entries must live as long as this title is in use.
    parameters.audioLanguages = entries;
}

void CInfoFile::SetStillTime(int seconds)
{
    // 255 and above, the endless still of a cell record, becomes 7200 seconds, or two hours,
    // because the track needs a finite length.
    parameters.stillTime = seconds < 255 ? seconds : 7200;
}

void CInfoFile::SetSubpicInfo(bool pal, const unsigned char* entries)
{
    isPAL = pal;
    if (entries)
        memcpy(palette, entries, sizeof(palette));
}

CCellInformation* CInfoFile::FindCell(int vob, int cell)
{
    // New records go to the front of the list, so if two have the same numbers the one read last
    // is found.
    for (CCellInformation* record = cells; record; record = record->next)
        if (record->GetVob() == vob && record->GetCell() == cell)
            return record;
    return 0;
}

bool CInfoFile::AddCell(int vob, int cell, bool chapterStart)
{
    CCellInformation* record = FindCell(vob, cell);
    if (!record || finalized)
        return false;
    bool audioNeeded[kAudioStreams];
    for (int i = 0; i < kAudioStreams; ++i)
        audioNeeded[i] = parameters.audioSampleRate[i] == 0;
    // A chapter begins with the cell's first picture, which follows the
    // pictures of the cells before it; the first one begins the title.
    const uint32_t cellStart = chapterCount == 0 ? 0 : parameters.videoDelay
        + CCellInformation::GetDuration(parameters.timeToSampleCount[kTrackVideo][0],
                                        parameters.timeToSample[kTrackVideo][0]);
    // cellStart has to be taken before this call, which appends the cell's pictures to the
    // duration list it is measured from.
    if (!record->AddCell(&parameters, parameters.width == 0, audioNeeded, chapterStart)) {
        Fail("A cell of the title has damaged stream information or passes 4 GiB.");
        return false;
    }
    // Past kMaxChapters the cell is still added, but its pictures belong to the last chapter kept.
    if (chapterStart && chapterCount < kMaxChapters)
        chapterStarts[chapterCount++] = cellStart;
    tree->SetParameters(&parameters);
    return true;
}

// ---------------------------------------------------------------- layout

bool CInfoFile::BuildPieceIndex()
{
    for (int k = 0; k < 3; ++k) {
        for (int s = 0; s < kMaxStreams; ++s) {
            const uint32_t count = parameters.blockCount[k][s];
            if (count == 0)
                continue;
            // Rounds up so that a partly filled last group gets an entry: with groups of 64, 130
            // pieces need (130 + 63) / 64 = 3.
            const uint32_t entries = (count + kPiecesPerIndexEntry - 1) / kPiecesPerIndexEntry;
            uint32_t* index = (uint32_t*)malloc((size_t)entries * sizeof(uint32_t));
            if (!index)
                return false;
            parameters.blockIndex[k][s] = index;
            parameters.blockIndexCount[k][s] = entries;
            uint64_t running = 0;
            for (uint32_t p = 0; p < count; ++p) {
                if (p % kPiecesPerIndexEntry == 0)
                    index[p / kPiecesPerIndexEntry] = (uint32_t)running;
                running += parameters.blocks[k][s][p].length;
            }
            // The sum is 64-bit, so this test still sees a stream whose index entries were cut to
            // 32 bits above.
            if (running > kMaxFileLength)
                return false;
        }
    }
    return true;
}

// Every sub-picture unit starts at a piece boundary and takes whole pieces
// until they hold its size.
void CInfoFile::PlaceSubpictureUnits()
{
    for (int j = 0; j < kSubpictureStreams; ++j) {
        const uint32_t pieces = parameters.blockCount[kTrackSubpicture][j];
        const _BlockPosition* blocks = parameters.blocks[kTrackSubpicture][j];
        uint32_t* positions = parameters.samplePositions[kTrackSubpicture][j];
        const uint32_t* sizes = parameters.sampleSizes[kTrackSubpicture][j];
        uint32_t offset = 0;
        uint32_t piece = 0;
        for (uint32_t u = 0; u < parameters.samplePositionCount[kTrackSubpicture][j]; ++u) {
            positions[u] = offset;
            // With pieces of 2000, 1000 and 1500 bytes and units of 2500 and 1200, the first unit
            // takes 3000 bytes and the second starts at 3000, not at 2500. The bytes left over
            // belong to no unit.
            uint32_t taken = 0;
            while (taken < sizes[u] && piece < pieces)
                taken += blocks[piece++].length;
            offset += taken;
        }
    }
}

// Runs the layout steps in the order they depend on each other: BuildChapterTrack needs
// minimumVideoDuration for the end of the title, and MakeInterleaved needs the sub-picture
// positions, the chapter samples and a tree that has been given them all.
bool CInfoFile::Finalize(bool is169)
{
    if (!tree || finalized)
        return false;
    parameters.aspectX = is169 ? 16 : 4;
    parameters.aspectY = is169 ? 9 : 3;
    if (!BuildPieceIndex()) {
        Fail("The title's streams are larger than 4 GiB.");
        return false;
    }
    PlaceSubpictureUnits();
    parameters.minimumVideoDuration = parameters.stillTime > 0 ? (uint32_t)parameters.stillTime * kMediaTimescale : 0;
    if (!BuildChapterTrack()) {
        Fail("Not enough memory for the title's chapters.");
        return false;
    }
    tree->SetParameters(&parameters);
    if (!MakeInterleaved())
        return false;
    finalized = true;
    return true;
}

// When the last stream of the title ends.
uint32_t CInfoFile::PresentationEnd() const
{
    // Sub-pictures are not counted. The video lasts at least minimumVideoDuration, so a still of
    // one picture holds the title open for its full time.
    uint64_t end = (uint64_t)parameters.videoDelay
        + CCellInformation::GetDuration(parameters.timeToSampleCount[kTrackVideo][0],
                                        parameters.timeToSample[kTrackVideo][0]);
    if (parameters.videoDelay + (uint64_t)parameters.minimumVideoDuration > end)
        end = parameters.videoDelay + (uint64_t)parameters.minimumVideoDuration;
    for (int i = 0; i < kAudioStreams; ++i) {
        const uint64_t audioEnd = (uint64_t)parameters.audioDelay[i]
            + CCellInformation::GetDuration(parameters.timeToSampleCount[kTrackAudio][i],
                                            parameters.timeToSample[kTrackAudio][i]);
        if (parameters.sampleSizeCount[kTrackAudio][i] > 0 && audioEnd > end)
            end = audioEnd;
    }
    return end > 0xFFFFFFFFull ? 0xFFFFFFFFu : (uint32_t)end;
}

// The chapter track: one text sample per chapter, "Chapter 1", "Chapter 2"
// ..., each lasting until the next chapter and the last one until the title
// ends. A sample is the name's 16-bit length followed by the name.
bool CInfoFile::BuildChapterTrack()
{
    if (chapterCount == 0)
        return true;
    const uint32_t end = PresentationEnd();
    uint32_t* durations = (uint32_t*)malloc((size_t)chapterCount * 2 * sizeof(uint32_t));
    uint32_t* sizes = (uint32_t*)malloc((size_t)chapterCount * sizeof(uint32_t));
    uint32_t* positions = (uint32_t*)malloc((size_t)chapterCount * sizeof(uint32_t));
    chapterText = (unsigned char*)malloc((size_t)chapterCount * (2 + kMaxChapterName));
    if (!durations || !sizes || !positions || !chapterText) {
        free(durations);
        free(sizes);
        free(positions);
        return false;
    }
    uint32_t length = 0;
    for (int c = 0; c < chapterCount; ++c) {
        const uint32_t start = chapterStarts[c];
        const uint32_t next = c + 1 < chapterCount ? chapterStarts[c + 1] : end;
        durations[2 * c] = 1;
        // A chapter that does not start before the next one still gets 1 tick, so no duration is 0
        // or wraps below it.
        durations[2 * c + 1] = next > start ? next - start : 1;
        char name[kMaxChapterName];
        const int n = snprintf(name, sizeof(name), "Chapter %d", c + 1);
        // Big-endian length: chapter 1 is stored as 0, 9 and the 9 characters without a
        // terminator, 11 bytes in all, so chapter 2 begins at 11.
        chapterText[length] = (unsigned char)(n >> 8);
        chapterText[length + 1] = (unsigned char)n;
        memcpy(chapterText + length + 2, name, (size_t)n);
        positions[c] = length;
        sizes[c] = 2 + (uint32_t)n;
        length += sizes[c];
    }
    const int k = kTrackChapterText;
    parameters.timeToSample[k][0] = durations;
    parameters.timeToSampleCount[k][0] = (uint32_t)chapterCount;
    parameters.sampleSizes[k][0] = sizes;
    parameters.sampleSizeCount[k][0] = (uint32_t)chapterCount;
    parameters.samplePositions[k][0] = positions;
    parameters.samplePositionCount[k][0] = (uint32_t)chapterCount;
    parameters.trackDuration[k][0] = CCellInformation::GetDuration((unsigned)chapterCount, durations);
    return true;
}

void CInfoFile::MergeSort(_MuxElement** elements, int n)
{
    if (n < 2)
        return;
    const int half = n / 2;
    // Both halves are finished before the merge touches sortBuffer, so one buffer of the full
    // length serves every level of the recursion. MakeInterleaved allocates it.
    MergeSort(elements, half);
    MergeSort(elements + half, n - half);
    int left = 0;
    int right = half;
    int out = 0;
    // Equal times keep their order: video before audio before sub-pictures.
    while (left < half && right < n)
        sortBuffer[out++] = elements[right]->time < elements[left]->time ? elements[right++] : elements[left++];
    while (left < half)
        sortBuffer[out++] = elements[left++];
    while (right < n)
        sortBuffer[out++] = elements[right++];
    memcpy(elements, sortBuffer, (size_t)n * sizeof(*elements));
}

bool CInfoFile::MakeInterleaved()
{
    uint64_t total = 0;
    for (int k = 0; k < kTrackKinds; ++k)
        for (int s = 0; s < kMaxStreams; ++s)
            total += parameters.sampleSizeCount[k][s];
    if (total > 0x7FFFFFFF / sizeof(_MuxElement)) {
        Fail("The title has too many samples.");
        return false;
    }
    const int n = (int)total;
    // The extra byte keeps the request above zero, for which malloc may return null and look like
    // a failure.
    _MuxElement* unsorted = (_MuxElement*)malloc((size_t)n * sizeof(_MuxElement) + 1);
    _MuxElement** order = (_MuxElement**)malloc((size_t)n * sizeof(_MuxElement*) + 1);
    sortBuffer = (_MuxElement**)malloc((size_t)n * sizeof(_MuxElement*) + 1);
    _MuxElement* sorted = (_MuxElement*)malloc((size_t)n * sizeof(_MuxElement) + 1);
    if (!unsorted || !order || !sortBuffer || !sorted) {
        free(unsorted);
        free(order);
        free(sorted);
        Fail("Not enough memory for the title's layout.");
        return false;
    }

    int e = 0;
    for (int k = 0; k < kTrackKinds; ++k) {
        for (int s = 0; s < kMaxStreams; ++s) {
            const uint32_t samples = parameters.sampleSizeCount[k][s];
            const uint32_t start = k == kTrackVideo ? parameters.videoDelay
                                   : (k == kTrackAudio && s < kAudioStreams ? parameters.audioDelay[s] : 0);
            SampleClock clock(parameters.timeToSample[k][s], parameters.timeToSampleCount[k][s], start);
            for (uint32_t i = 0; i < samples; ++i, ++e) {
                _MuxElement& element = unsorted[e];
                element.sourcePosition = parameters.samplePositions[k][s][i];
                // Video and audio are ordered by the time a sample ends, sub-pictures and chapters
                // by the time they start, so a sub-picture at 1000 lies before a frame that runs
                // from 900 to 1100.
                if (k == kTrackSubpicture)
                    element.time = parameters.subpictureTimes[s][i];
                else if (k == kTrackChapterText)
                    element.time = chapterStarts[i];
                else
                    element.time = clock.Next();
                element.size = parameters.sampleSizes[k][s][i];
                element.kind = (uint32_t)k;
                element.stream = (uint32_t)s;
                element.destination = 0;
                order[e] = &element;
            }
        }
    }
    MergeSort(order, n);

    int prefix = 0, movie = 0, movieEnd = 0, freeLength = 0;
    tree->GetHeaderSizes(prefix, movie, movieEnd, freeLength);
    // The 8 bytes are the size and type fields that open the MP4 media data box.
    const uint64_t dataStart = (uint64_t)movieEnd + 8;
    uint64_t end = dataStart;
    for (int i = 0; i < n; ++i) {
        sorted[i] = *order[i];
        // Each sample begins where the one before it ends; FindMuxPos relies on this ascending
        // order without gaps. A cast that loses bits does no harm, because the check below rejects
        // such a title.
        sorted[i].destination = (uint32_t)end;
        end += sorted[i].size;
    }
    free(unsorted);
    free(order);
    free(sortBuffer);
    sortBuffer = 0;
    // Offsets of the virtual file are 32-bit: a longer title cannot be
    // described, and wrapping would hand the player wrong bytes.
    if (end > kMaxFileLength) {
        free(sorted);
        Fail("The title is larger than 4 GiB and cannot be played as one MP4 file.");
        return false;
    }
    if (!CollectChunkOffsets(sorted, n)) {
        free(sorted);
        Fail("Not enough memory for the title's layout.");
        return false;
    }
    parameters.muxElements = sorted;
    parameters.muxElementCount = n;
    // The header was measured before the chunk offsets existed, so filling them in must not change
    // its size, or every offset would miss its sample.
    parameters.dataStart = parameters.headerSize = (uint32_t)dataStart;
    parameters.fileLength = (uint32_t)end;
    parameters.mediaDataSize = (uint32_t)(end - dataStart);
    tree->UpdateHeaderSize();
    return true;
}

// Gives each sample a chunk offset of its own. The nth element met of a stream becomes its nth
// offset, so each stream's samples must keep their order through the sort, which holds as long as
// their times do not go backwards.
bool CInfoFile::CollectChunkOffsets(const _MuxElement* sorted, int n)
{
    uint32_t filled[kTrackKinds][kMaxStreams];
    memset(filled, 0, sizeof(filled));
    for (int k = 0; k < kTrackKinds; ++k) {
        for (int s = 0; s < kMaxStreams; ++s) {
            const uint32_t count = parameters.samplePositionCount[k][s];
            if (count == 0)
                continue;
            parameters.chunkOffsets[k][s] = (uint32_t*)malloc((size_t)count * sizeof(uint32_t));
            if (!parameters.chunkOffsets[k][s])
                return false;
        }
    }
    for (int e = 0; e < n; ++e) {
        const _MuxElement& element = sorted[e];
        if (filled[element.kind][element.stream] < parameters.samplePositionCount[element.kind][element.stream])
            parameters.chunkOffsets[element.kind][element.stream][filled[element.kind][element.stream]++] =
                element.destination;
    }
    return true;
}

void CInfoFile::GetHeaderSizes(int& prefix, int& movie, int& movieEnd, int& free)
{
    prefix = movie = movieEnd = free = 0;
    if (tree)
        tree->GetHeaderSizes(prefix, movie, movieEnd, free);
}

// ---------------------------------------------------------------- reading

// The sector at `sector` from the stream's read-ahead window, refilled there
// when it does not hold the whole sector; `available` tells how many of its
// bytes the sample file has.
const unsigned char* CInfoFile::ReadSector(int kind, int stream, long long sector, int* available)
{
    int holder = -1;
    const int own = kind * kMaxStreams + stream;
    // The whole sector has to be in the window, so one cut short by the end of the file never
    // matches and is read again on each call; the padded copy ReadBlock keeps avoids this when the
    // same piece is wanted again.
    for (int w = 0; w < activeWindowCount && holder < 0; ++w) {
        const int candidate = activeWindows[w];
        const long long start = readAheadStart[candidate];
        if (readAheadLength[candidate] > 0 && sector >= start && sector + kSectorSize <= start + readAheadLength[candidate])
            holder = candidate;
    }
    if (holder < 0) {
        // The stream's own window moves to the sector; streams that lie close
        // together in the sample file then share it.
        unsigned char*& window = readAhead[own];
        if (!window) {
            window = (unsigned char*)malloc(kReadAheadSize);
            if (!window) {
                *available = 0;
                return 0;
            }
            activeWindows[activeWindowCount++] = own;
        }
        sampleFile->Seek(sector);
        readAheadStart[own] = sector;
        readAheadLength[own] = sampleFile->ReadBytes(window, kReadAheadSize);
        holder = own;
    }
    const long long within = sector - readAheadStart[holder];
    const long long left = readAheadLength[holder] - within;
    *available = left <= 0 ? 0 : (left < kSectorSize ? (int)left : kSectorSize);
    // The result points into a window that a later call may refill, so it has to be used before
    // the next ReadSector.
    return readAhead[holder] + (within < 0 ? 0 : within);
}

// The bytes of one piece: straight from the stream's window when the sample
// file holds them all, else a copy in the stream's piece cache with the
// missing bytes as zeros.
const unsigned char* CInfoFile::ReadBlock(unsigned piece, int kind, int stream)
{
    unsigned char* cache = pieceCache[kind][stream];
    if (cachedPiece[kind][stream] == (long long)piece)
        return cache;
    const _BlockPosition& block = parameters.blocks[kind][stream][piece];
    const unsigned inSector = block.position % kSectorSize;
    int available = 0;
    const unsigned char* sector = ReadSector(kind, stream, (long long)(block.position - inSector), &available);
    // A piece has to lie within one sector. At offset 40 of a sector with 500 bytes available 460
    // are present, so a piece of 2008 gets 1548 zeros.
    const int present = available > (int)inSector ? available - (int)inSector : 0;
    if (present >= block.length)
        return sector + inSector;
    if (present > 0)
        memcpy(cache, sector + inSector, present);
    memset(cache + present, 0, block.length - present);
    cachedPiece[kind][stream] = piece;
    return cache;
}

int CInfoFile::ReadFromFile(unsigned char* buffer, unsigned position, int count, int kind, int stream)
{
    if (count <= 0 || kind < 0 || kind > 2 || stream < 0 || stream >= kMaxStreams)
        return 0;
    const uint32_t pieces = parameters.blockCount[kind][stream];
    const uint32_t* index = parameters.blockIndex[kind][stream];
    const uint32_t indexCount = parameters.blockIndexCount[kind][stream];
    const _BlockPosition* blocks = parameters.blocks[kind][stream];
    if (pieces == 0 || !index)
        return 0;

    // Sequential reads go on where the stream's last read ended; any other
    // position is found through the piece index.
    uint32_t piece = cursorPiece[kind][stream];
    uint64_t running = cursorOffset[kind][stream];
    int steps = 0;
    if (piece < pieces && running <= position) {
        // The walk gives up after one index group's worth of steps, since the search below never
        // has to walk farther than that.
        while (piece < pieces && running + blocks[piece].length <= position && steps++ < kPiecesPerIndexEntry)
            running += blocks[piece++].length;
    }
    if (!(piece < pieces && running <= position && position < running + blocks[piece].length)) {
        uint32_t low = 0;
        uint32_t high = indexCount;
        // Keeps index[low] <= position. With entries 0, 1000 and 2100 and position 1500, middle 1
        // raises low to 1, middle 2 lowers high to 2, and the walk starts at the group that begins
        // at 1000.
        while (high - low > 1) {
            const uint32_t middle = (low + high) / 2;
            if (index[middle] <= position)
                low = middle;
            else
                high = middle;
        }
        piece = low * kPiecesPerIndexEntry;
        running = index[low];
        while (piece < pieces && running + blocks[piece].length <= position)
            running += blocks[piece++].length;
        if (piece >= pieces || position < running)
            return 0;
    }

    uint32_t inPiece = (uint32_t)(position - running);
    int delivered = 0;
    while (delivered < count && piece < pieces) {
        const int available = blocks[piece].length - (int)inPiece;
        const int take = available < count - delivered ? available : count - delivered;
        const unsigned char* bytes = ReadBlock(piece, kind, stream);
        memcpy(buffer + delivered, bytes + inPiece, take);
        delivered += take;
        // The cursor names the piece just read, not the next one, so a following read can go on in
        // the middle of it.
        cursorPiece[kind][stream] = piece;
        cursorOffset[kind][stream] = (uint32_t)running;
        if (inPiece + take < (unsigned)blocks[piece].length)
            break;
        running += blocks[piece].length;
        inPiece = 0;
        ++piece;
    }
    return delivered;
}

int CInfoFile::FindNALCodeFromPosition(unsigned position) const
{
    // Gives the last unit that starts at or before position: for starts 0, 100 and 250, position
    // 100 gives 1 and 99 gives 0. Before the first unit the result is -1, which AdaptNALHeaders
    // raises to 0.
    int low = 0;
    int high = (int)parameters.nalUnitCount;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (parameters.nalUnits[middle].position <= position)
            low = middle + 1;
        else
            high = middle;
    }
    return low - 1;
}

// The stored video has 4-byte start codes; the virtual file shows each NAL
// unit's length there instead, also when a read splits the four bytes.
void CInfoFile::AdaptNALHeaders(unsigned char* buffer, unsigned position, int count)
{
    if (parameters.nalUnitCount == 0 || count <= 0)
        return;
    const _NALUnit* units = parameters.nalUnits;
    const int unitCount = (int)parameters.nalUnitCount;
    // Sequential reads start at or just after the unit the last one ended in.
    int first = nalCursor;
    int steps = 0;
    // Walks at most 64 units before leaving the rest to the binary search, which also handles
    // jumps backwards.
    while (first < unitCount && first + 1 < unitCount && units[first].position <= position
           && units[first + 1].position <= position && steps++ < 64)
        ++first;
    if (first >= unitCount || units[first].position > position
        || (first + 1 < unitCount && units[first + 1].position <= position))
        first = FindNALCodeFromPosition(position);
    if (first < 0)
        first = 0;
    // Reaching 4 bytes too far does no harm: a unit that starts behind the buffer matches none of
    // the cases below.
    const uint64_t end = (uint64_t)position + count + 4;
    int last = first - 1;
    while (last + 1 < unitCount && units[last + 1].position <= end)
        ++last;
    nalCursor = last > first ? last : first;
    for (int k = first; k <= last; ++k) {
        const int64_t o = (int64_t)parameters.nalUnits[k].position - position;
        // size counts the 4-byte start code, which the length in an MP4 file leaves out: a unit of
        // 1004 bytes is shown as 1000, most significant byte first.
        const uint32_t length = parameters.nalUnits[k].size - 4;
        const unsigned char bytes[4] = {(unsigned char)(length >> 24), (unsigned char)(length >> 16),
                                        (unsigned char)(length >> 8), (unsigned char)length};
        if (o >= 0 && o <= count - 4) {
            memcpy(buffer + o, bytes, 4);
        } else if (o > count - 4 && o < count) {
            memcpy(buffer + o, bytes, (size_t)(count - o));
        } else if (o >= -3 && o < 0) {
            // The unit starts before the buffer. At 98 with a read from 100, o is -2, so n is 2
            // and the last two bytes of the length go to the front.
            int n = 4 + (int)o;
            if (n > count)
                n = count;
            memcpy(buffer, bytes - o, (size_t)n);
        }
    }
}

int CInfoFile::FindMuxPos(unsigned offset) const
{
    const _MuxElement* elements = parameters.muxElements;
    int low = 0;
    int high = parameters.muxElementCount;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (elements[middle].destination <= offset)
            low = middle + 1;
        else
            high = middle;
    }
    int e = low - 1;
    if (e < 0)
        return -1;
    // Starts from the last element at or before offset; as the layout has no gaps, the loop moves
    // on only for an offset at or behind the end of the data.
    while (e < parameters.muxElementCount && offset - elements[e].destination >= elements[e].size)
        ++e;
    return e < parameters.muxElementCount ? e : -1;
}

unsigned CInfoFile::Read(unsigned char* buffer, unsigned offset, unsigned count)
{
    if (!finalized || !buffer)
        return 0;
    unsigned delivered = 0;
    // A request may begin in the header and run on into the samples; this part serves the header
    // and shifts offset and count to what remains.
    if (count > 0 && offset < parameters.dataStart) {
        const unsigned n = count < parameters.dataStart - offset ? count : parameters.dataStart - offset;
        unsigned char* out = buffer;
        int windowOffset = (int)offset;
        int size = (int)n;
        tree->WriteAtomToBuffer(&out, &windowOffset, &size);
        delivered += n;
        offset += n;
        count -= n;
    }
    if (count == 0 || offset >= parameters.fileLength)
        return delivered;
    if (count > parameters.fileLength - offset)
        count = parameters.fileLength - offset;
    for (int e = FindMuxPos(offset); e >= 0 && e < parameters.muxElementCount && count > 0; ++e) {
        const _MuxElement& element = parameters.muxElements[e];
        // Only the first element can be entered in its middle. For one at 1000 with 300 bytes,
        // offset 1200 and count 500 give within 200 and n 100; the next element starts at within
        // 0.
        const unsigned within = offset - element.destination;
        const unsigned n = count < element.size - within ? count : element.size - within;
        unsigned char* out = buffer + delivered;
        const int got = element.kind == kTrackChapterText
            ? (memcpy(out, chapterText + element.sourcePosition + within, n), (int)n)
            : ReadFromFile(out, element.sourcePosition + within, (int)n, (int)element.kind, (int)element.stream);
        // A sample its pieces do not cover reads as zeros, so that every
        // later byte stays at its offset.
        if ((unsigned)got < n)
            memset(out + got, 0, n - got);
        // Done after the zero fill, so that the lengths are right even where the stored bytes are
        // absent. The position is counted in the video stream, as in nalUnits, not in the virtual
        // file.
        if (element.kind == kTrackVideo)
            AdaptNALHeaders(out, element.sourcePosition + within, (int)n);
        delivered += n;
        offset += n;
        count -= n;
    }
    return delivered;
}

// ---------------------------------------------------------------- queries

unsigned CInfoFile::GetNumFrames() const
{
    unsigned frames = 0;
    for (uint32_t r = 0; r < parameters.timeToSampleCount[kTrackVideo][0]; ++r)
        frames += parameters.timeToSample[kTrackVideo][0][2 * r];
    return frames;
}

unsigned CInfoFile::GetAvgFrameDuration() const
{
    const uint32_t runs = parameters.timeToSampleCount[kTrackVideo][0];
    const uint32_t* list = parameters.timeToSample[kTrackVideo][0];
    if (runs == 0)
        return 0;
    // The first frame may carry a gap or dropped leading frames: leave it out.
    uint64_t frames = 0;
    uint64_t duration = 0;
    for (uint32_t r = 0; r < runs; ++r) {
        frames += list[2 * r];
        duration += (uint64_t)list[2 * r] * list[2 * r + 1];
    }
    frames -= 1;
    duration -= list[1];
    if (frames == 0)
        return 0;
    // The result is in units of 100 ns: ticks run at 120 per millisecond, so one is 250 / 3 units.
    // Runs (1, 9600) and (4, 4800) leave 4 frames and 19200 ticks, giving 400000, or 40 ms.
    return (unsigned)(duration * 250 / (frames * 3));
}

int CInfoFile::FindSubpicTimestamp(int stream, uint64_t ticks) const
{
    const uint32_t* times = parameters.subpictureTimes[stream];
    int low = 0;
    int high = parameters.subpictureTimeCount[stream];
    // Finds the first time not below ticks, so an exact match counts: with times 1200 and 2400,
    // 1200 gives 0 and 1201 gives 1. The times must ascend.
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (times[middle] < ticks)
            low = middle + 1;
        else
            high = middle;
    }
    return low < parameters.subpictureTimeCount[stream] ? low : -1;
}

CSubpictureDecoder* CInfoFile::GetSubpictureAfterTime(int stream, unsigned ms)
{
    if (!finalized || stream < 0 || stream >= kSubpictureStreams)
        return 0;
    const int unit = FindSubpicTimestamp(stream, (uint64_t)ms * 120);
    if (unit < 0 || (uint32_t)unit >= parameters.sampleSizeCount[kTrackSubpicture][stream])
        return 0;
    const uint32_t size = parameters.sampleSizes[kTrackSubpicture][stream][unit];
    // The format keeps units below 64 KiB; a larger one is damaged.
    if (size > kSubpictureUnitSize)
        return 0;
    // A short read is passed on as got, so the decoder is told only of bytes that were delivered.
    // subpictureUnit is reused by each call.
    const int got = ReadFromFile(subpictureUnit, parameters.samplePositions[kTrackSubpicture][stream][unit], (int)size,
                                 kTrackSubpicture, stream);
    const int64_t start = (int64_t)parameters.subpictureTimes[stream][unit] * 250 / 3;
    // The object keeps no pointer to the decoder, so the caller has to delete it.
    CSubpictureDecoder* decoder = new CSubpictureDecoder(subpictureUnit, got, isPAL, start);
    decoder->SetPalette(palette);
    return decoder;
}
