#pragma once

// Builds DVD packages for the stream reader's tests: the stream-information
// file and the sample file of one title set, cut into sectors the way a
// package holds them, and the stored zip around them.

#include "dvd/support/DvdPackageBuilder.h"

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

// A whole package for the remuxer: the information files of `disc` and,
// for each stream-information base name ("VTS_01_1", "VIDEO_TS" ...), the
// title set built from its layout as ".ASI" and ".XVO" entries below "AV_TS".
std::string remuxPackage(const DvdTest::PackageSpec& disc, const std::vector<std::pair<std::string, TitleSpec>>& streams);

// A disc of two titles in title set 1, the package the remuxer's tests share:
// - title 1: cells (1,1) of 30 and (1,2) of 26 frames, chapters at both,
//   20 s long, audio streams 0 ("en", extension 0) and 1 ("de", extension 1)
//   available, stream 2 ("fr") listed but not available;
// - title 2: cell (2,1) of 40 frames, one minute long, only stream 0;
// - the title set's menus: cell (1,1) of 12 frames; the video manager's
//   menus: cell (1,1) of 7 frames.
// Every title cell carries audio on streams 0 and 1.
struct SampleDisc {
    TitleSpec titles;
    TitleSpec menus;
    TitleSpec managerMenus;
    DvdTest::PackageSpec information;
    std::string package() const;
};
SampleDisc sampleDisc(bool wide = false);

// The virtual file of a title as the remuxer reads it from the package;
// empty when the title cannot be remuxed.
std::string remuxedTitle(const std::string& package, int title, int audio);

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
// The same cut of other streams: an H.264 elementary stream with access unit
// delimiters, its pictures' decode numbers in display order (one a line),
// and ADTS AAC.
FixtureStreams loadStreams(const std::string& h264, const std::string& pictureOrder, const std::string& adts);

// The raw AAC frames of an ADTS stream; throws std::runtime_error for
// bytes that are not ADTS.
std::vector<std::string> adtsFrames(const std::string& adts);

// A cell of real streams at 25 frames per second: the video samples
// [videoFirst, videoEnd) with their key frames and composition offsets, and
// the AAC frames [audioFirst, audioEnd) on audio stream 0.
CellSpec streamCell(const FixtureStreams& streams, int vob, int cell, size_t videoFirst, size_t videoEnd,
                    size_t audioFirst, size_t audioEnd);

// A title layout for the fixture streams (320 × 240, their codec
// configurations and bit rates), without cells.
TitleSpec fixtureTitleLayout(const FixtureStreams& streams);

} // namespace Mp4Test
