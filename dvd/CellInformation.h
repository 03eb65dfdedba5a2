#pragma once

#include "dvd/MP4Parameters.h"

class CVirtualFileSystem;

// One cell record of a stream-information file: the formats and the sample
// lists of the cell's video, audio and sub-picture streams. The record keeps
// only where its lists lie; AddCell reads them straight into the growing
// tables of the parameter record.
class CCellInformation {
public:
    enum { kHeaderSize = 180, kVideoInfoSize = 296, kAudioInfoSize = 288, kSubpictureInfoSize = 8 };

    // Reads the record at the file's current position and leaves the file
    // at the next record. Sets bit i of *audioMask for every audio stream the
    // record carries. A record whose lists do not fit the file or whose fields
    // pass the format's limits is kept but marked invalid.
    CCellInformation(CVirtualFileSystem* file, int subpicture, int* audioMask);

    bool IsValid() const { return valid; }
    int GetVob() const { return vob; }
    int GetCell() const { return cell; }

    // Appends this cell to the tables. False, with the tables unchanged, when
    // the record is invalid or its lists contradict one another; false also
    // when a stream would pass the 4 GiB that the 32-bit layout can address,
    // or a time, a position or a duration the 32 bits of the tables.
    bool AddCell(CMP4Parameters* parameters, bool firstVideo, const bool* audioNeeded, bool chapterStart);

    // Run-length lists of pairs (sample count, value).
    static bool AddDuration(int sample, unsigned add, unsigned* count, unsigned** list, unsigned* capacity);
    static unsigned RemoveFrameDuration(int sample, unsigned* count, unsigned** list);
    static bool RemoveFrameDurations(int sample, int n, unsigned* count, unsigned** list, unsigned* capacity);
    static unsigned GetDuration(unsigned n, const unsigned* pairs);

    CCellInformation* next;

private:
    // Where one list lies: position of its count, and the count.
    struct ListAt {
        long long position;
        uint32_t count;
    };
    struct Section {
        bool present;
        ListAt durations, keyFrames, sizes, positions, compositionOffsets, nalUnits, startTimes, pieces;
    };

    bool ReadList(ListAt* list, int entryBytes);
    bool ReadLists(long long at, ListAt* const* lists, const int* entryBytes, int count);
    bool ReadVideoSection(long long position);
    bool ReadAudioSection(int stream, long long position);
    bool ReadSubpictureSection(int stream, long long position);
    bool ReadBytesAt(long long position, void* buffer, int count);
    uint32_t InfoField(const unsigned char* info, int offset) const;

    template <class Visit>
    bool VisitEntries(const ListAt& list, int entryBytes, Visit visit);
    bool Consistent();
    bool ReadSampleCount(const ListAt& durations, uint64_t* samples);
    bool PiecesFit(const ListAt& pieces);

    bool AddIntList(const ListAt& list, int width, unsigned* count, unsigned** values, unsigned* capacity);
    bool AddIntListAndAddVal(const ListAt& list, unsigned add, int* count, unsigned** values);
    bool AddBlockList(const ListAt& list, unsigned* count, _BlockPosition** blocks, unsigned* capacity);
    bool AddNALList(const ListAt& list, unsigned* count, _NALUnit** units, unsigned add);
    static bool AdaptFrameOffsets(unsigned first, unsigned end, unsigned* values, unsigned add);

    CVirtualFileSystem* file;
    long long fileLength;
    long long record;
    bool valid;
    bool checked;
    int vob;
    int cell;
    unsigned char videoInfo[kVideoInfoSize];
    unsigned char audioInfo[kAudioStreams][kAudioInfoSize];
    Section video;
    Section audio[kAudioStreams];
    Section subpictures[kSubpictureStreams];
};
