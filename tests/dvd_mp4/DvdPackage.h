#pragma once

// Builds DVD packages for the stream reader's tests: the stream-information
// file and the sample file of one title set, cut into sectors the way a
// package holds them, and the stored zip around them.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Mp4Test {

struct StreamCell {
    std::vector<std::string> samples;
    std::vector<uint32_t> durations; // per sample, 1/120000 s
    uint32_t start = 0;              // first sample's time from the cell's start
};

struct SubpictureCell {
    std::vector<std::string> units;
    std::vector<uint32_t> starts; // from the cell's start
};

struct CellSpec {
    int vob = 1;
    int cell = 1;
    StreamCell video;                        // samples with 4-byte start codes
    std::vector<uint32_t> keyFrames;         // 1-based within the cell
    std::vector<uint32_t> compositionOffsets; // pairs (sample count, offset)
    std::vector<uint32_t> videoSizes;        // stated sizes when not those of the samples
    std::map<int, StreamCell> audio;
    std::map<int, SubpictureCell> subpictures;
};

struct TitleSpec {
    int width = 720;
    int height = 480;
    uint32_t frameRateCode = 1;
    uint32_t videoBitrate = 4000000;
    std::string avcConfig = std::string("\x01\x4D\x40\x1E\xFF\xE1\x00\x00\x01\x00\x00", 11);
    std::string audioConfig = std::string("\x11\x90", 2);
    uint32_t sampleRate = 48000;
    uint32_t channels = 2;
    uint32_t audioBitrate = 192000;
    std::vector<CellSpec> cells;
};

struct TitleSet {
    std::string info;    // the stream-information file
    std::string samples; // the sample file
};

TitleSet buildTitleSet(const TitleSpec& title);

// Per-sample values as a run-length list of pairs (sample count, value).
std::vector<uint32_t> runs(const std::vector<uint32_t>& perSample);

// A zip archive of stored entries (names with "/").
std::string zipStored(const std::vector<std::pair<std::string, std::string>>& entries);

// A video sample as the virtual file shows it: every start code replaced by
// the NAL unit's length.
std::string lengthPrefixed(const std::string& sample);

// A cell of synthetic streams: `frames` video samples of distinct bytes with
// two NAL units each, key frames every 12, and audio frames on the streams
// given, each with distinct bytes.
CellSpec syntheticCell(int vob, int cell, int frames, const std::vector<int>& audioStreams, int seed);

// The H.264 and AAC fixtures, cut into samples.
struct FixtureStreams {
    std::vector<std::string> video;           // access units, 4-byte start codes, no delimiters
    std::vector<uint32_t> keyFrames;          // 1-based
    std::vector<uint32_t> compositionOffsets; // one per sample, 1/120000 s
    std::string avcConfig;
    std::vector<std::string> audio;           // raw AAC frames
    std::string audioConfig;
};
FixtureStreams loadFixtureStreams();

} // namespace Mp4Test
