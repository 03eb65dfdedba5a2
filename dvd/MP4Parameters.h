#pragma once

#include <stdint.h>

// Kinds of the per-track tables. Only video and audio become tracks of the
// virtual MP4; sub-picture units travel in the media data without a track.
enum MyTrackType {
    kTrackVideo = 0,
    kTrackAudio = 1,
    kTrackSubpicture = 2,
    kTrackChapterText = 3
};

enum {
    kTrackKinds = 4,
    kMaxStreams = 32,
    kAudioStreams = 8,
    kSubpictureStreams = 32,
    kTrackSlots = 10,
    kMaxConfigLength = 256,
    kSectorSize = 2048,
    kMediaTimescale = 120000
};

// A run of one stream's bytes inside one 2048-byte sector of the sample file.
#pragma pack(push, 1)
struct _BlockPosition {
    uint32_t position;
    int16_t length;
};
#pragma pack(pop)

// A NAL unit of the video: position of its 4-byte start code in the video's
// byte sequence, and its size including the start code.
struct _NALUnit {
    uint32_t position;
    uint32_t size;
};

// One audio stream as the remuxer knows it: the two-letter language code as
// it stands in the IFO file (read as a little-endian value; -1: unavailable)
// and its format value.
struct _AudioLanguage {
    int language;
    int format;
};

// One sample of the interleaved media data.
struct _MuxElement {
    uint32_t sourcePosition;
    uint32_t time;
    uint32_t size;
    uint32_t kind;
    uint32_t stream;
    uint32_t destination;
};

// Everything the boxes of the virtual MP4 show. Filled cell by cell from the
// stream information, completed by the interleaver. Zero-filled when a
// stream-information file is opened; the lists are owned by the reader.
struct CMP4Parameters {
    int width, height;
    int aspectX, aspectY;
    uint32_t trackDuration[kTrackKinds][kMaxStreams];
    int trackSlotCount;
    uint32_t audioBitrate[kAudioStreams];
    uint32_t videoBitrate;
    uint32_t audioSampleRate[kAudioStreams];
    uint32_t audioChannelCount[kAudioStreams];
    uint32_t frameRateCode;
    unsigned char avcConfig[512];
    int avcConfigLength;
    unsigned char audioConfig[kAudioStreams][512];
    int audioConfigLength[kAudioStreams];
    uint32_t audioSampleSize[kAudioStreams];

    // Run-length sample durations: pairs (sample count, delta).
    uint32_t timeToSampleCount[kTrackKinds][kMaxStreams];
    uint32_t* timeToSample[kTrackKinds][kMaxStreams];
    uint32_t timeToSampleCapacity[kTrackKinds][kMaxStreams];

    int subpictureTimeCount[kSubpictureStreams];
    uint32_t* subpictureTimes[kSubpictureStreams];

    uint32_t syncSampleCount, syncSampleCapacity;
    uint32_t* syncSamples;

    uint32_t sampleSizeCount[kTrackKinds][kMaxStreams];
    uint32_t* sampleSizes[kTrackKinds][kMaxStreams];
    uint32_t sampleSizeCapacity[kTrackKinds][kMaxStreams];

    uint32_t samplePositionCount[kTrackKinds][kMaxStreams];
    uint32_t* samplePositions[kTrackKinds][kMaxStreams];
    uint32_t samplePositionCapacity[kTrackKinds][kMaxStreams];

    // Run-length composition offsets of the video: pairs (sample count, offset).
    uint32_t compositionOffsetCount;
    uint32_t* compositionOffsets;
    uint32_t compositionOffsetCapacity;

    uint32_t nalUnitCount;
    _NALUnit* nalUnits;

    // Bytes of each stream so far (video, then audio 0 to 7).
    uint32_t streamLength[1 + kAudioStreams];
    uint32_t fileLength;
    uint32_t dataStart;
    uint32_t mediaDataSize;

    uint32_t blockCount[kTrackKinds][kMaxStreams];
    _BlockPosition* blocks[kTrackKinds][kMaxStreams];
    uint32_t blockCapacity[kTrackKinds][kMaxStreams];
    uint32_t* blockIndex[kTrackKinds][kMaxStreams];
    uint32_t blockIndexCount[kTrackKinds][kMaxStreams];

    const _AudioLanguage* audioLanguages;
    int stillTime;
    uint32_t minimumVideoDuration;
    uint32_t videoDelay;
    uint32_t audioDelay[kAudioStreams];
    int muxElementCount;
    _MuxElement* muxElements;
    // The destinations of each stream's elements in file order: the chunk
    // offsets, kept per stream so that a read of the chunk offset table does
    // not walk the whole element list.
    uint32_t* chunkOffsets[kTrackKinds][kMaxStreams];
    uint32_t headerSize;
};
