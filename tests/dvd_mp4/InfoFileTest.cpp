/*
 * Drives CInfoFile, the reader that presents a DVD title set as one virtual MP4 file, with
 * packages generated by buildTitleSet and zipStored. The Package helper writes the zip to a
 * temporary directory and opens it. A remux then needs its calls in a set order: OpenFile,
 * SetStillTime, AddCell for the cells in playing order, and Finalize, after which Read serves
 * windows of the file and GetParameters exposes the tables behind it. Tests compare those bytes
 * and tables with the samples and times of the TitleSpec they started from. The later tests feed
 * damaged stream-information files to the same calls and exercise the run-length list functions of
 * CCellInformation directly.
 */
#include "BoxWalker.h"
#include "DvdPackage.h"

#include "dvd/CellInformation.h"
#include "dvd/InfoFile.h"
#include "dvd/SubpictureDecoder.h"
#include "dvd/ZIPFile.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

using namespace Mp4Test;

namespace {

// A package on disk with one title set, opened as the remuxer opens it.
class Package {
public:
    // The sample file is stored in two parts, split at `split` bytes.
    Package(const TitleSpec& title, size_t split = 0)
        : set(buildTitleSet(title))
    {
        // Entry names use forward slashes while open() asks with backslashes, so a lookup between
        // the two spellings is part of what these tests rely on.
        std::vector<std::pair<std::string, std::string>> entries = {{"AV_TS/VTS_01_1.ASI", set.info}};
        // A split of 0, or one at or past the end, leaves a single part. Otherwise the second part
        // continues at the very next byte, and the reader has to treat both entries as one sample
        // file.
        if (split > 0 && split < set.samples.size()) {
            entries.push_back({"AV_TS/VTS_01_1.XVO", set.samples.substr(0, split)});
            entries.push_back({"AV_TS/VTS_01_2.XVO", set.samples.substr(split)});
        } else {
            entries.push_back({"AV_TS/VTS_01_1.XVO", set.samples});
        }
        path = dir.write("title.vornpackage", zipStored(entries));
        // The result is kept in a member because a constructor cannot use the ASSERT macros, which
        // return from the function; tests that care check it themselves.
        opened = zip.OpenFile(path.c_str());
        reader = std::make_unique<CInfoFile>();
    }

    bool open(int defaultAudio = 0)
    {
        // The name must be a writable array: OpenFile rewrites it in place from the .ASI entry to
        // the .xvo one. Both extensions have the same length, so the array still fits.
        char name[] = "AV_TS\\VTS_01_1.ASI";
        const bool ok = reader->OpenFile(&zip, name, defaultAudio, 0);
        EXPECT_STREQ(name, "AV_TS\\VTS_01_1.xvo");
        return ok;
    }

    // Opens, adds every cell of the title in order and finalises.
    bool remux(const TitleSpec& title, int stillTime = 0)
    {
        // The still time is set before the cells are added and Finalize comes last; a failure at
        // any step ends the sequence and is returned to the test.
        if (!open())
            return false;
        reader->SetStillTime(stillTime);
        for (const CellSpec& cell : title.cells)
            if (!reader->AddCell(cell.vob, cell.cell, false))
                return false;
        return reader->Finalize(false);
    }

    std::string read(unsigned offset, unsigned count)
    {
        // The buffer starts out as 0x5A, so bytes the reader counts as delivered but did not write
        // show up in a comparison. Cutting it to the returned count makes a short read visible as
        // a shorter string.
        std::string out(count, '\x5A');
        const unsigned got = reader->Read(reinterpret_cast<unsigned char*>(&out[0]), offset, count);
        out.resize(got);
        return out;
    }

    // Has content only after a successful remux, since FileLen is 0 when a title was refused.
    std::string whole() { return read(0, reader->FileLen()); }

    TitleSet set;
    VornTest::TempDir dir;
    std::string path;
    CZIPFile zip;
    bool opened = false;
    // Declared last and so destroyed first: it was given the address of zip, and zip in turn reads
    // a file that lives in dir.
    std::unique_ptr<CInfoFile> reader;
};

// Builds a minimal DVD subpicture unit: total size, offset of the control sequence, filler, and
// one 6-byte control sequence at the end. Numbers are big-endian, so size 200 gives 00 C8 and a
// control offset of 194, 00 C2. The size must be at least 10, or the control sequence overlaps the
// 4-byte header, and must fit in 16 bits.
std::string subpictureUnit(size_t size, int delay)
{
    std::string unit(size, '\0');
    unit[0] = char(size >> 8);
    unit[1] = char(size & 0xFF);
    const size_t control = size - 6;
    unit[2] = char(control >> 8);
    unit[3] = char(control & 0xFF);
    unit[control] = char(delay >> 8);
    unit[control + 1] = char(delay & 0xFF);
    // The link to the next control sequence points at this one itself, which is how a unit marks
    // its last sequence.
    unit[control + 2] = char(control >> 8);
    unit[control + 3] = char(control & 0xFF);
    // Command 0x01 starts the display and 0xFF ends the command list.
    unit[control + 4] = 0x01;
    unit[control + 5] = char(0xFF);
    // The filler changes from byte to byte, so a unit read from a shifted position does not
    // compare equal.
    for (size_t i = 4; i < control; ++i)
        unit[i] = char(i * 7);
    return unit;
}

// Every track's edits in order, flattened: segment duration, media time and
// rate integer part of each.
std::vector<std::vector<uint32_t>> editLists(const std::string& file)
{
    // Relies on version 0 edit lists, whose times are 32 bits wide. The entry count follows the 4
    // bytes of version and flags.
    std::vector<std::vector<uint32_t>> lists;
    for (const Box& elst : find(file, "moov/trak/edts/elst")) {
        std::vector<uint32_t> edits;
        for (uint32_t e = 0; e < be32(file, elst.payload() + 4); ++e) {
            // An entry is 12 bytes: duration, media time, and a rate in two 16-bit halves, of
            // which only the integer half is kept. Entry 1 therefore starts at payload + 20.
            const size_t at = elst.payload() + 8 + 12 * e;
            edits.insert(edits.end(), {be32(file, at), be32(file, at + 4), uint32_t(be16(file, at + 8))});
        }
        lists.push_back(edits);
    }
    return lists;
}

// The title shared by most reader tests: 30 + 26 = 56 video frames, audio on streams 0 and 2 so
// that the stream numbers have a gap, and three subpicture units in the first cell. Two of the
// units are longer than a 2048-byte sector and so have to be put together from several pieces.
TitleSpec twoCellTitle()
{
    TitleSpec title;
    title.cells.push_back(syntheticCell(1, 1, 30, {0, 2}, 1));
    title.cells.push_back(syntheticCell(1, 2, 26, {0, 2}, 2));
    SubpictureCell& sub = title.cells[0].subpictures[0];
    sub.units = {subpictureUnit(3000, 0), subpictureUnit(200, 10), subpictureUnit(5000, 0)};
    sub.starts = {0, 90000, 150000};
    return title;
}

TEST(StreamReader, opensThePackageAndDescribesTheTitle)
{
    // Splitting the sample file at byte 40000 makes this test read across two zip entries.
    const TitleSpec title = twoCellTitle();
    Package package(title, 40000);
    ASSERT_TRUE(package.opened);
    ASSERT_TRUE(package.remux(title));
    EXPECT_EQ(package.reader->GetNumFrames(), 56u);
    // A frame lasts 4800 ticks of 1/120000 s, which is 40 ms; the value expected here is the same
    // time in units of 100 ns.
    EXPECT_EQ(package.reader->GetAvgFrameDuration(), 400000u);
    const std::string file = package.whole();
    ASSERT_EQ(file.size(), package.reader->FileLen());
    EXPECT_TRUE(sizesConsistent(file));
    int prefix, movie, movieEnd, freeLength;
    package.reader->GetHeaderSizes(prefix, movie, movieEnd, freeLength);
    // The 180 bytes before the movie box are the 32-byte file type box and the 148-byte profile
    // box. After Finalize no free box is left, so the media data box follows the movie box at
    // once, its type 4 bytes after its size.
    EXPECT_EQ(prefix, 180);
    EXPECT_EQ(freeLength, 0);
    EXPECT_EQ(file.substr(movieEnd + 4, 4), "mdat");
    // One video and two audio tracks: the subpictures travel in the media data but get no track of
    // their own here.
    EXPECT_EQ(find(file, "moov/trak").size(), 3u);
}

// Players ask for arbitrary ranges, so a window must not depend on where it starts or on what was
// read before. One whole read serves as the reference for all windows.
TEST(StreamReader, anyWindowEqualsTheSameBytesOfOneWholeRead)
{
    const TitleSpec title = twoCellTitle();
    Package package(title, 40000);
    ASSERT_TRUE(package.remux(title));
    const std::string whole = package.whole();
    const CMP4Parameters& p = package.reader->GetParameters();
    const unsigned dataStart = p.dataStart;

    // Single bytes on both sides of the border between header and media data, then one window that
    // begins in the header and ends in the data, then the last bytes of the file.
    std::vector<std::pair<unsigned, unsigned>> windows;
    for (unsigned at = dataStart - 12; at < dataStart + 12; ++at)
        windows.push_back({at, 1});
    windows.push_back({dataStart - 100, 5000});
    windows.push_back({unsigned(whole.size()) - 3, 3});
    // Every element boundary, crossed by a small window.
    for (int e = 0; e < p.muxElementCount; e += 3)
        windows.push_back({p.muxElements[e].destination - 2, 5});
    // A fixed seed keeps the windows the same from run to run, so a failing window can be
    // repeated.
    std::mt19937 random(99);
    for (int i = 0; i < 600; ++i) {
        const unsigned offset = unsigned(random() % whole.size());
        // Every third window may be up to 9000 bytes long and can span several sectors; the others
        // stay within 40 bytes and mostly fall inside one sample.
        const unsigned size = 1 + unsigned(random() % (i % 3 == 0 ? 9000 : 40));
        windows.push_back({offset, size});
    }
    for (const auto& [offset, size] : windows) {
        const unsigned expected = std::min<unsigned>(size, unsigned(whole.size()) - offset);
        ASSERT_EQ(package.read(offset, size), whole.substr(offset, expected)) << "window " << offset << "+" << size;
    }
    // A read starting exactly at the end delivers nothing and is no error.
    EXPECT_EQ(package.read(unsigned(whole.size()), 10), "");
}

TEST(StreamReader, videoSamplesCarryNalLengthsAlsoWhenReadByteByByte)
{
    const TitleSpec title = twoCellTitle();
    Package package(title);
    ASSERT_TRUE(package.remux(title));
    const std::string file = package.whole();
    const auto stco = find(file, "moov/trak/mdia/minf/stbl/stco");
    ASSERT_FALSE(stco.empty());
    std::vector<std::string> samples = title.cells[0].video.samples;
    samples.insert(samples.end(), title.cells[1].video.samples.begin(), title.cells[1].video.samples.end());
    // The chunk offset table has one entry per sample, so entry k can be used directly as the
    // position of sample k.
    ASSERT_EQ(be32(file, stco[0].payload() + 4), samples.size());
    for (size_t k = 0; k < samples.size(); ++k) {
        // The table's entries begin after 4 bytes of flags and 4 of count. Replacing a 4-byte
        // start code by a 4-byte length leaves the sample's size unchanged, so the size of the
        // source sample still applies.
        const uint32_t offset = be32(file, stco[0].payload() + 8 + 4 * k);
        ASSERT_EQ(file.substr(offset, samples[k].size()), lengthPrefixed(samples[k])) << "sample " << k;
    }
    // Index 7 counts from zero, so this is the eighth sample.
    const uint32_t seventh = be32(file, stco[0].payload() + 8 + 4 * 7);
    // With windows of one byte, a NAL length is delivered in four separate reads, each of which
    // has to find its own byte of the value.
    std::string bytewise;
    for (size_t i = 0; i < samples[7].size(); ++i)
        bytewise += package.read(seventh + unsigned(i), 1);
    EXPECT_EQ(bytewise, lengthPrefixed(samples[7]));
}

TEST(StreamReader, sampleTablesAgreeAndEveryChunkLiesInTheData)
{
    const TitleSpec title = twoCellTitle();
    Package package(title);
    ASSERT_TRUE(package.remux(title));
    // The checker returns a text describing the disagreement, so comparing it with the empty
    // string prints the reason on failure.
    EXPECT_EQ(sampleTableFault(package.whole()), "");
}

TEST(StreamReader, subpictureUnitsAreFoundByTimeAndReadWhole)
{
    const TitleSpec title = twoCellTitle();
    Package package(title);
    package.reader->SetSubpicInfo(true, std::vector<unsigned char>(64, 0x80).data());
    ASSERT_TRUE(package.remux(title));
    // The units start at 0, 90000 and 150000 ticks, which is 0, 750 and 1250 ms. Asking from 1000
    // ms therefore skips two units and yields the third. The caller owns the decoder it gets.
    std::unique_ptr<CSubpictureDecoder> decoder(package.reader->GetSubpictureAfterTime(0, 1000));
    ASSERT_TRUE(decoder);
    EXPECT_EQ(decoder->GetNextEventTimestamp(), 1250);
    unsigned char* bitmap = nullptr;
    int width = 0, height = 0;
    EXPECT_TRUE(decoder->ProceedToNextSubpic(&bitmap, &width, &height));
    EXPECT_EQ(height, 576);
    // The search time is inclusive: asking from 0 finds the unit that starts at 0, while 1251 lies
    // just past the last one and finds none.
    std::unique_ptr<CSubpictureDecoder> first(package.reader->GetSubpictureAfterTime(0, 0));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetNextEventTimestamp(), 0);
    EXPECT_EQ(package.reader->GetSubpictureAfterTime(0, 1251), nullptr);
    EXPECT_EQ(package.reader->GetSubpictureAfterTime(1, 0), nullptr);

    // The units travel in the media data: each one whole at its destination.
    const CMP4Parameters& p = package.reader->GetParameters();
    const std::string file = package.whole();
    int found = 0;
    for (int e = 0; e < p.muxElementCount; ++e) {
        if (p.muxElements[e].kind != kTrackSubpicture)
            continue;
        EXPECT_EQ(file.substr(p.muxElements[e].destination, p.muxElements[e].size),
                  title.cells[0].subpictures.at(0).units[found]);
        ++found;
    }
    // Without this count the loop above would also succeed if no subpicture element had been muxed
    // at all.
    EXPECT_EQ(found, 3);
}

TEST(StreamReader, samplesWithTheSameTimeKeepVideoBeforeAudio)
{
    TitleSpec title;
    title.cells.push_back(syntheticCell(1, 1, 12, {0}, 3));
    // Audio frames as long as video frames: every pair ends at the same time.
    StreamCell& audio = title.cells[0].audio[0];
    audio.samples.resize(12);
    // Audio frames normally last 2560 ticks, 1024 samples at 48 kHz; 4800 gives them the length of
    // a video frame and so forces a tie at every pair.
    audio.durations.assign(12, 4800);
    Package package(title);
    ASSERT_TRUE(package.remux(title));
    const CMP4Parameters& p = package.reader->GetParameters();
    ASSERT_EQ(p.muxElementCount, 24);
    for (int e = 0; e < 24; ++e)
        EXPECT_EQ(p.muxElements[e].kind, uint32_t(e % 2 == 0 ? kTrackVideo : kTrackAudio)) << e;
}

TEST(StreamReader, framesBeforeTheFirstKeyFrameAreDropped)
{
    TitleSpec title;
    title.cells.push_back(syntheticCell(1, 1, 20, {}, 4));
    // With the first key frame at 4, frames 1 to 3 cannot be decoded and go, leaving 17 of 20. The
    // second key frame moves from 16 to 13.
    title.cells[0].keyFrames = {4, 16};
    Package package(title);
    ASSERT_TRUE(package.remux(title));
    const CMP4Parameters& p = package.reader->GetParameters();
    EXPECT_EQ(package.reader->GetNumFrames(), 17u);
    ASSERT_EQ(p.syncSampleCount, 2u);
    EXPECT_EQ(p.syncSamples[0], 1u);
    EXPECT_EQ(p.syncSamples[1], 13u);
    ASSERT_GE(p.timeToSampleCount[kTrackVideo][0], 2u);
    // The list alternates sample counts and durations. The first kept frame takes over the time of
    // the three dropped ones, 4 × 4800 = 19200 ticks, so the later frames keep their place against
    // the audio.
    EXPECT_EQ(p.timeToSample[kTrackVideo][0][0], 1u);
    EXPECT_EQ(p.timeToSample[kTrackVideo][0][1], 4u * 4800);
    EXPECT_EQ(p.sampleSizeCount[kTrackVideo][0], 17u);
    EXPECT_EQ(p.sampleSizes[kTrackVideo][0][0], title.cells[0].video.samples[3].size());
}

TEST(StreamReader, audioStartingBeforeTheVideoDelaysTheVideo)
{
    TitleSpec title;
    title.cells.push_back(syntheticCell(1, 1, 24, {0}, 5));
    // The video starts 60000 ticks, half a second, after the cell's start, while the audio starts
    // with the cell. Only the later track gets a delay.
    title.cells[0].video.start = 60000;
    Package package(title);
    ASSERT_TRUE(package.remux(title));
    const CMP4Parameters& p = package.reader->GetParameters();
    EXPECT_EQ(p.videoDelay, 60000u);
    EXPECT_EQ(p.audioDelay[0], 0u);
}

TEST(StreamReader, audioStartingInTheSecondCellGetsAnInitialDelay)
{
    TitleSpec title;
    title.cells.push_back(syntheticCell(1, 1, 24, {}, 6));
    title.cells.push_back(syntheticCell(1, 2, 24, {1}, 7));
    Package package(title);
    ASSERT_TRUE(package.remux(title));
    const CMP4Parameters& p = package.reader->GetParameters();
    EXPECT_EQ(p.audioDelay[1], 24u * 4800);
    const auto edits = editLists(package.whole());
    ASSERT_EQ(edits.size(), 2u);
    // The delay becomes an empty edit, marked by media time -1 (0xFFFFFFFF), lasting the 115200
    // ticks of the first cell. The second edit then plays the whole track from its beginning.
    EXPECT_EQ(edits[1], (std::vector<uint32_t>{24u * 4800, 0xFFFFFFFFu, 1u, p.trackDuration[kTrackAudio][1], 0u, 1u}));
}

TEST(StreamReader, aCellWithoutAnAudioStreamLengthensItsNextSampleByTheGap)
{
    TitleSpec title;
    title.cells.push_back(syntheticCell(1, 1, 24, {3}, 8));
    title.cells.push_back(syntheticCell(1, 2, 24, {}, 9));
    title.cells.push_back(syntheticCell(1, 3, 24, {3}, 10));
    Package package(title);
    ASSERT_TRUE(package.remux(title));
    const CMP4Parameters& p = package.reader->GetParameters();
    // 45 frames of 2560 end at 115200, as the first cell's video; the second
    // cell has no audio, so stream 3's next frame starts one cell later.
    const uint32_t* runs = p.timeToSample[kTrackAudio][3];
    // Three runs: the 45 frames of the first cell, the lengthened 46th, and the remaining 44. The
    // 47th frame starts at 115200 + 117760 = 232960 ticks, one frame into the third cell, so the
    // sound after the gap is back in step.
    ASSERT_EQ(p.timeToSampleCount[kTrackAudio][3], 3u);
    EXPECT_EQ(runs[0], 45u);
    EXPECT_EQ(runs[2], 1u);
    EXPECT_EQ(runs[3], 2560u + 24 * 4800);
    EXPECT_EQ(runs[4], 44u);
    // The track lasts as long as its samples, the gap included.
    EXPECT_EQ(p.trackDuration[kTrackAudio][3], 90u * 2560 + 24 * 4800);
    const auto edits = editLists(package.whole());
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_EQ(edits[1], (std::vector<uint32_t>{90u * 2560 + 24 * 4800, 0u, 1u}));
}

TEST(StreamReader, stillTimeAndCompositionOffsetsShapeTheTiming)
{
    TitleSpec title;
    title.cells.push_back(syntheticCell(1, 1, 12, {0}, 11));
    // One pair: all 12 samples are shown 6000 ticks, 50 ms, after their decoding time.
    title.cells[0].compositionOffsets = {12, 6000};
    Package package(title);
    ASSERT_TRUE(package.remux(title, 255));
    const CMP4Parameters& p = package.reader->GetParameters();
    // A DVD still time of 255 means an unlimited still; the file needs a finite length, so it
    // becomes 7200 seconds.
    EXPECT_EQ(p.stillTime, 7200);
    EXPECT_EQ(p.minimumVideoDuration, 7200u * 120000);
    // The video's edit starts at the first composition offset, so the audio
    // keeps the place the package gives it.
    EXPECT_EQ(p.audioDelay[0], 0u);
    EXPECT_EQ(p.audioDelay[7], 0u);
    // The dwell holds the last picture until the still time ends.
    const auto edits = editLists(package.whole());
    ASSERT_EQ(edits.size(), 2u);
    // The first edit plays the 57600 ticks of pictures from media time 6000. The second has rate 0
    // and stays on the last picture, shown at 6000 + 11 × 4800 = 58800, for the rest of the 7200
    // seconds.
    EXPECT_EQ(edits[0], (std::vector<uint32_t>{12u * 4800, 6000u, 1u, 7200u * 120000 - 12 * 4800, 6000u + 11 * 4800, 0u}));
    // The shorter sound's edit reaches the end of the pictures' data as a
    // streaming demuxer times them, without their edit: one composition
    // offset after their durations' sum.
    ASSERT_LT(p.trackDuration[kTrackAudio][0], 6000u + 12 * 4800);
    EXPECT_EQ(edits[1], (std::vector<uint32_t>{6000u + 12 * 4800, 0u, 1u}));
}

TEST(StreamReader, aSoundShorterThanThePicturesIsEditedOnToTheirEnd)
{
    TitleSpec title;
    title.cells.push_back(syntheticCell(1, 1, 24, {0}, 12));
    StreamCell& audio = title.cells[0].audio[0];
    // Thirty frames of 2560 ticks are 76800, well short of the 115200 ticks of video. Samples and
    // durations are cut together so that the lists keep matching.
    audio.samples.resize(30);
    audio.durations.resize(30);
    Package package(title);
    ASSERT_TRUE(package.remux(title));
    const CMP4Parameters& p = package.reader->GetParameters();
    // The samples stay as they are; the edit reaches the last picture's end.
    ASSERT_LT(p.trackDuration[kTrackAudio][0], 24u * 4800);
    const auto edits = editLists(package.whole());
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_EQ(edits[1], (std::vector<uint32_t>{24u * 4800, 0u, 1u}));
}

TEST(StreamReader, samplesMissingFromAShortSampleFileReadAsZerosInPlace)
{
    const TitleSpec title = twoCellTitle();
    const TitleSet set = buildTitleSet(title);
    VornTest::TempDir dir;
    // The zip is written by hand because the sample file has to stop after 30000 bytes, while the
    // stream information still describes all of it.
    const std::string path = dir.write("short.zip", zipStored({{"AV_TS/VTS_01_1.ASI", set.info},
                                                               {"AV_TS/VTS_01_1.XVO", set.samples.substr(0, 30000)}}));
    CZIPFile zip;
    ASSERT_TRUE(zip.OpenFile(path.c_str()));
    auto reader = std::make_unique<CInfoFile>();
    char name[] = "AV_TS\\VTS_01_1.ASI";
    ASSERT_TRUE(reader->OpenFile(&zip, name, 0, 0));
    ASSERT_TRUE(reader->AddCell(1, 1, false));
    ASSERT_TRUE(reader->Finalize(false));
    // The filler is not zero, so the zeros expected below must come from the reader. It still
    // reports the full length: missing data must not shift or shorten the file.
    std::string file(reader->FileLen(), '\x5A');
    ASSERT_EQ(reader->Read(reinterpret_cast<unsigned char*>(&file[0]), 0, unsigned(file.size())), file.size());
    const CMP4Parameters& p = reader->GetParameters();
    const _MuxElement& last = p.muxElements[p.muxElementCount - 1];
    EXPECT_EQ(file.substr(last.destination, last.size), std::string(last.size, '\0'));
    // Windows still agree with the whole read.
    std::string window(700, '\0');
    // The window starts in the samples before the last one and may run past the end of the file,
    // hence the clipped count and comparison.
    const unsigned offset = last.destination - 300;
    ASSERT_EQ(reader->Read(reinterpret_cast<unsigned char*>(&window[0]), offset, 700), std::min(700u, unsigned(file.size()) - offset));
    EXPECT_EQ(window.substr(0, file.size() - offset), file.substr(offset, 700));
}

TEST(StreamReader, unknownCellKeysAreRefused)
{
    const TitleSpec title = twoCellTitle();
    Package package(title);
    // The title has cells (1,1) and (1,2) only. A refused cell leaves the reader usable: (1,2) is
    // still accepted afterwards, and without (1,1) before it.
    ASSERT_TRUE(package.open());
    EXPECT_FALSE(package.reader->AddCell(1, 3, false));
    EXPECT_FALSE(package.reader->AddCell(2, 1, false));
    EXPECT_TRUE(package.reader->AddCell(1, 2, false));
}

TEST(StreamReader, aTitleBeyondFourGibibytesIsRefusedWithAClearError)
{
    TitleSpec title;
    title.cells.push_back(syntheticCell(1, 1, 4, {}, 12));
    // These sizes are only stated; the samples themselves stay small. They add up to 0x140000000,
    // 5 GiB, which would wrap to a harmless-looking 1 GiB in 32 bits, so the sum has to be checked
    // before it is stored.
    title.cells[0].videoSizes = {0x60000000u, 0x60000000u, 0x60000000u, 0x20000000u};
    Package package(title);
    EXPECT_FALSE(package.remux(title));
    EXPECT_NE(std::string(package.reader->GetLastError()).find("4 GiB"), std::string::npos);
    // A refused title must not look like a file: its length is 0 and reads deliver nothing.
    EXPECT_EQ(package.reader->FileLen(), 0u);
    unsigned char byte = 0;
    EXPECT_EQ(package.reader->Read(&byte, 0, 1), 0u);
}

// ---------------------------------------------------------------- damaged files

struct Damage {
    const char* name;
    // The value npos stands for a cut instead of a patch: the file is then reduced to its first
    // half.
    size_t offset; // in the first record
    std::string bytes;
    // False when OpenFile accepts the file and the contradiction between its lists is found only
    // by AddCell.
    bool openFails;
};

class DamagedStreamInformation : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedStreamInformation, isRefusedWithoutAllocatingOrReadingPastTheFile)
{
    TitleSpec title;
    title.cells.push_back(syntheticCell(1, 1, 24, {0}, 13));
    TitleSet set = buildTitleSet(title);
    const Damage& damage = GetParam();
    std::string info = set.info;
    // The replacement covers as many bytes as it writes, so everything behind the damage keeps its
    // offset.
    if (damage.offset == std::string::npos)
        info.resize(info.size() / 2);
    else
        info.replace(damage.offset, damage.bytes.size(), damage.bytes);
    VornTest::TempDir dir;
    const std::string path =
        dir.write("p.zip", zipStored({{"AV_TS/VTS_01_1.ASI", info}, {"AV_TS/VTS_01_1.XVO", set.samples}}));
    CZIPFile zip;
    ASSERT_TRUE(zip.OpenFile(path.c_str()));
    auto reader = std::make_unique<CInfoFile>();
    char name[] = "AV_TS\\VTS_01_1.ASI";
    const bool opened = reader->OpenFile(&zip, name, 0, 0);
    EXPECT_EQ(opened, !damage.openFails);
    // Also holds where opening has failed: AddCell on such a reader has to refuse instead of using
    // records that were not loaded.
    EXPECT_FALSE(reader->AddCell(1, 1, false));
}

// Record layout: header 180 bytes, video section at 180: 4 bytes, the
// 296-byte information, then the lists from 480 on.
const size_t kVideoInfo = 184;
const size_t kVideoLists = 480;

// Values are little-endian, and byte strings with zeros state their length because a plain literal
// would end at the first zero. The list starts with a count, so the first duration run is at 484,
// where 0x19 turns 24 samples into 25 for 24 sizes. Past that 8-byte run and the key frame count
// lies the first key frame at 496, set to 99 in a cell of 24.
INSTANTIATE_TEST_SUITE_P(Records, DamagedStreamInformation, ::testing::Values(
    Damage{"NextRecordOffsetZero", 4, std::string(4, '\0'), true},
    Damage{"HugeDurationCount", kVideoLists, "\xFF\xFF\xFF\x7F", true},
    Damage{"VideoSectionOutsideTheFile", 16, std::string("\x00\x00\x00\x70", 4), true},
    Damage{"ConfigurationLongerThanItsField", kVideoInfo + 28, std::string("\x01\x01\x00\x00", 4), true},
    Damage{"TruncatedFile", std::string::npos, "", true},
    Damage{"MoreDurationsThanSizes", kVideoLists + 4, "\x19", false},
    Damage{"KeyFrameBeyondTheCell", kVideoLists + 4 + 8 + 4, "\x63", false},
    // Width 0x471C71C7 and height 0x08000000: the picture size that crashed
    // the pixel-aspect arithmetic of a 16:9 title.
    Damage{"PictureSizeBeyondSixteenBits", kVideoInfo + 4, std::string("\xC7\x71\x1C\x47\x00\x00\x00\x08", 8), true}),
    [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

TEST(DamagedStreamInformation, piecesLongerThanTheirSectorAreRefused)
{
    TitleSpec title;
    title.cells.push_back(syntheticCell(1, 1, 2, {}, 14));
    TitleSet set = buildTitleSet(title);
    // The last 6 bytes of the record are its last piece; make it 3000 long.
    set.info[set.info.size() - 2] = char(3000 & 0xFF);
    // The length is little-endian: 3000 is 0x0BB8, stored as B8 0B. A DVD sector holds only 2048
    // bytes.
    set.info[set.info.size() - 1] = char(3000 >> 8);
    VornTest::TempDir dir;
    const std::string path =
        dir.write("p.zip", zipStored({{"AV_TS/VTS_01_1.ASI", set.info}, {"AV_TS/VTS_01_1.XVO", set.samples}}));
    CZIPFile zip;
    ASSERT_TRUE(zip.OpenFile(path.c_str()));
    auto reader = std::make_unique<CInfoFile>();
    char name[] = "AV_TS\\VTS_01_1.ASI";
    // Opening succeeds, since the pieces of a cell are examined only when the cell is added.
    ASSERT_TRUE(reader->OpenFile(&zip, name, 0, 0));
    EXPECT_FALSE(reader->AddCell(1, 1, false));
}

// ---------------------------------------------------------------- run-length lists

struct RunCase {
    const char* name;
    // Pairs of sample count and duration, flattened as the lists are in memory.
    std::vector<unsigned> runs;
    // Zero-based across all runs, not within one.
    int sample;
    unsigned add;
    std::vector<unsigned> expected;
};

class LengthenSample : public ::testing::TestWithParam<RunCase> {};

TEST_P(LengthenSample, splitsOnlyTheRunHoldingIt)
{
    const RunCase& c = GetParam();
    unsigned count = unsigned(c.runs.size() / 2);
    // Splitting one run gives at most three, hence two spare places.
    unsigned capacity = count + 2; // room for a split, so no reallocation
    // A run takes 8 bytes, two 32-bit values. The list comes from malloc because it is handed over
    // by address, may be replaced by a grown one, and is released with free.
    unsigned* list = static_cast<unsigned*>(malloc(capacity * 8));
    memcpy(list, c.runs.data(), c.runs.size() * 4);
    ASSERT_TRUE(CCellInformation::AddDuration(c.sample, c.add, &count, &list, &capacity));
    EXPECT_EQ(std::vector<unsigned>(list, list + 2 * count), c.expected);
    free(list);
}

// In "Middle", sample 4 of a run of 10 leaves 4 before it and 5 behind it. "First" and "Last"
// produce no empty run on their open side, and "Single" changes its run in place. In "Beyond",
// index 10 is one past the last sample: the list stays as it is and the call still succeeds.
INSTANTIATE_TEST_SUITE_P(Runs, LengthenSample, ::testing::Values(
    RunCase{"Middle", {10, 100, 3, 50}, 4, 7, {4, 100, 1, 107, 5, 100, 3, 50}},
    RunCase{"First", {10, 100, 3, 50}, 0, 7, {1, 107, 9, 100, 3, 50}},
    RunCase{"Last", {10, 100, 3, 50}, 9, 7, {9, 100, 1, 107, 3, 50}},
    RunCase{"Single", {1, 100, 3, 50}, 0, 7, {1, 107, 3, 50}},
    RunCase{"Beyond", {10, 100}, 10, 7, {10, 100}}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

// Sample 2 of five splits the run into 2, 1 and 2, three runs where there is room for one. The
// list must be used through the updated pointer afterwards.
TEST(RunLengthLists, growWhenASplitFindsNoRoom)
{
    unsigned count = 1;
    unsigned capacity = 1;
    unsigned* list = static_cast<unsigned*>(malloc(8));
    list[0] = 5;
    list[1] = 10;
    ASSERT_TRUE(CCellInformation::AddDuration(2, 1, &count, &list, &capacity));
    EXPECT_EQ(std::vector<unsigned>(list, list + 2 * count), (std::vector<unsigned>{2, 10, 1, 11, 2, 10}));
    EXPECT_GE(capacity, 3u);
    free(list);
}

TEST(RunLengthLists, removingTheOnlySampleOfARunRemovesTheRun)
{
    unsigned count = 4;
    unsigned* list = static_cast<unsigned*>(malloc(32));
    const unsigned runs[8] = {1, 9, 2, 8, 3, 7, 4, 6};
    memcpy(list, runs, sizeof(runs));
    // The call returns the duration it removed, 9, so that the caller can account for the lost
    // time.
    EXPECT_EQ(CCellInformation::RemoveFrameDuration(0, &count, &list), 9u);
    EXPECT_EQ(std::vector<unsigned>(list, list + 2 * count), (std::vector<unsigned>{2, 8, 3, 7, 4, 6}));
    unsigned capacity = count;
    // Removes the samples of 8, 8 and 7 ticks and adds their 23 to the next one, which becomes 30.
    // The total of 61 ticks is the same before and after.
    ASSERT_TRUE(CCellInformation::RemoveFrameDurations(0, 3, &count, &list, &capacity));
    EXPECT_EQ(std::vector<unsigned>(list, list + 2 * count), (std::vector<unsigned>{1, 30, 1, 7, 4, 6}));
    EXPECT_EQ(CCellInformation::GetDuration(count, list), 30u + 7 + 24);
    free(list);
}

} // namespace
