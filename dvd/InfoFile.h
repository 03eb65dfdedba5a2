#pragma once

#include "dvd/MP4Parameters.h"

class CCellInformation;
class CMP4File;
class CSubpictureDecoder;
class CVirtualFileSystem;
class CZIPFile;

// Turns the cells of one DVD title into a virtual MP4 that is read by byte
// range: the header comes from the box tree, the samples of all streams are
// interleaved behind it and fetched from the package's sample file on demand,
// with the video's start codes replaced by NAL unit lengths on the way.
class CInfoFile {
public:
    CInfoFile();
    ~CInfoFile();
    CInfoFile(const CInfoFile&) = delete;
    CInfoFile& operator=(const CInfoFile&) = delete;

    // Opens the stream-information file `name` and its sample file (the name
    // is changed in place: its last three letters become "xvo"), and reads
    // every cell record. False when a record is damaged.
    bool OpenFile(CZIPFile* package, char* name, int defaultAudio, int subpicture);
    void CloseFile();

    void SetAudioInformation(const _AudioLanguage* entries);
    void SetStillTime(int seconds);
    void SetSubpicInfo(bool isPAL, const unsigned char* palette);
    bool AddCell(int vob, int cell, bool chapterStart);
    CCellInformation* FindCell(int vob, int cell);

    // Fixes the layout. False when the title cannot be described, for
    // example because the file would pass 4 GiB; GetLastError says why.
    bool Finalize(bool is169);
    const char* GetLastError() const { return lastError; }

    unsigned Read(unsigned char* buffer, unsigned offset, unsigned count);
    unsigned FileLen() const { return parameters.fileLength; }
    void GetHeaderSizes(int& prefix, int& movie, int& movieEnd, int& free);
    unsigned GetNumFrames() const;
    // Mean video frame duration in units of 100 ns.
    unsigned GetAvgFrameDuration() const;
    // The first sub-picture unit of the stream that starts at or after the
    // time (ms); the caller owns the decoder. Null when there is none.
    CSubpictureDecoder* GetSubpictureAfterTime(int stream, unsigned ms);

    const CMP4Parameters& GetParameters() const { return parameters; }

private:
    enum { kSubpictureUnitSize = 65536, kPiecesPerIndexEntry = 32, kReadAheadSize = 128 * 1024 };

    int ReadFromFile(unsigned char* buffer, unsigned position, int count, int kind, int stream);
    const unsigned char* ReadBlock(unsigned piece, int kind, int stream);
    const unsigned char* ReadSector(int kind, int stream, long long sector, int* available);
    void AdaptNALHeaders(unsigned char* buffer, unsigned position, int count);
    int FindNALCodeFromPosition(unsigned position) const;
    int FindMuxPos(unsigned offset) const;
    int FindSubpicTimestamp(int stream, uint64_t ticks) const;
    bool BuildPieceIndex();
    void PlaceSubpictureUnits();
    bool MakeInterleaved();
    uint32_t PresentationEnd() const;
    bool BuildChapterTrack();
    void MergeSort(_MuxElement** elements, int n);
    bool CollectChunkOffsets(const _MuxElement* sorted, int n);
    void Fail(const char* message) { lastError = message; }

    enum { kMaxChapters = 1000 };

    _MuxElement** sortBuffer;
    // Where each chapter begins (1/120000 s) and the chapter track's samples.
    uint32_t chapterStarts[kMaxChapters];
    unsigned char* chapterText;
    int chapterCount;
    CCellInformation* cells;
    CVirtualFileSystem* infoFile;
    CVirtualFileSystem* sampleFile;
    int subpicture;
    CMP4File* tree;
    CMP4Parameters parameters;
    bool finalized;
    const char* lastError;
    unsigned char pieceCache[3][kMaxStreams][kSectorSize];
    long long cachedPiece[3][kMaxStreams];
    // Each stream's pieces follow one another in the sample file, so a window
    // of it per stream (made when the stream is first read) serves many
    // pieces with one read; a sector already in any window is taken from there.
    unsigned char* readAhead[3 * kMaxStreams];
    int activeWindows[3 * kMaxStreams];
    int activeWindowCount;
    uint32_t cursorPiece[3][kMaxStreams];
    uint32_t cursorOffset[3][kMaxStreams];
    int nalCursor;
    long long readAheadStart[3 * kMaxStreams];
    int readAheadLength[3 * kMaxStreams];
    unsigned char subpictureUnit[kSubpictureUnitSize];
    bool isPAL;
    unsigned char palette[64];
};
