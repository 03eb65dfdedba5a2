/*
 * Checks the MP4 header that CMP4File writes from a CMP4Parameters structure, byte for byte.
 * SyntheticTitle owns small sample tables and points the parameters at them; HeaderFixture builds
 * the box tree for an audio mask and default stream, fixes the layout and writes the header in one
 * go. Tests compare the result with hex strings or look up single boxes by path. Others set the
 * parameters up themselves to vary delays, languages or missing data, or write the same tree
 * through small windows and expect the same bytes.
 */
#include "BoxWalker.h"

#include "dvd/MP4File.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

using Mp4Test::be16;
using Mp4Test::be32;
using Mp4Test::find;

namespace {

// The tables of a small synthetic title: video with key frames and
// composition offsets, and the audio streams of a mask.
class SyntheticTitle {
public:
    // Bit i of the mask gives the title audio stream i; the streams not named keep zero counts and
    // null tables.
    explicit SyntheticTitle(int audioMask)
    {
        // Whatever is not set below stays zero or null, which for this title means no delays, no
        // chapters, no language entries and no muxed data.
        std::memset(&p, 0, sizeof(p));
        p.trackSlotCount = 10;
        // A reservation of 16 MiB, far more than the boxes need. It stays in force until a test
        // fixes the layout.
        p.headerSize = 16777216;
        p.width = 720;
        p.height = 480;
        p.aspectX = 4;
        p.aspectY = 3;
        p.frameRateCode = 2;
        p.videoBitrate = 5000000;
        p.avcConfigLength = 5;
        std::memcpy(p.avcConfig, "\x01\x4D\x40\x1E\xFF", 5);

        // Two runs of equal duration on purpose: the written table must repeat them as they are,
        // not merge them. A frame of 4004 ticks at 120000 per second is 1001/30000 s.
        video.durations = {3, 4004, 1, 4004};
        video.sizes = {1000, 200, 300, 400};
        // Each position is the sum of the sizes before it: 1000, then 1200, then 1500.
        video.positions = {0, 1000, 1200, 1500};
        // Only the first of the four samples has an offset, of two frames; the other three have
        // none.
        compositionOffsets = {1, 8008, 3, 0};
        syncSamples = {1, 3};
        setTrack(kTrackVideo, 0, video);
        p.trackDuration[kTrackVideo][0] = 4 * 4004;
        p.compositionOffsetCount = 2;
        p.compositionOffsets = compositionOffsets.data();
        p.syncSampleCount = 2;
        p.syncSamples = syncSamples.data();

        for (int i = 0; i < kAudioStreams; ++i) {
            if (!(audioMask & (1 << i)))
                continue;
            // The stream number is part of the duration, which lets a test recognise a stream in
            // the output without relying on its track ID.
            audio[i].durations = {2, 2560 + uint32_t(i)};
            audio[i].sizes = {100, 120};
            audio[i].positions = {0, 100};
            setTrack(kTrackAudio, i, audio[i]);
            p.trackDuration[kTrackAudio][i] = 2 * (2560 + i);
            p.audioBitrate[i] = 192000;
            p.audioSampleRate[i] = 48000;
            p.audioChannelCount[i] = 2;
            p.audioSampleSize[i] = 16;
            p.audioConfigLength[i] = 2;
            std::memcpy(p.audioConfig[i], "\x11\x90", 2);
        }
    }

    // The whole header as one write.
    std::string write(CMP4File& file)
    {
        // The buffer has exactly the length the tree announces, so a wrong GetAtomLength shows up
        // as missing or surplus bytes at the end.
        std::string bytes(file.GetAtomLength(), '\0');
        writeWindow(file, 0, bytes);
        return bytes;
    }

    // Returns how many bytes of the window were left unwritten, 0 when it was filled. The offset
    // is a copy, so the caller's value does not move although WriteAtomToBuffer advances it.
    static int writeWindow(CMP4File& file, int offset, std::string& window)
    {
        unsigned char* out = reinterpret_cast<unsigned char*>(&window[0]);
        int size = static_cast<int>(window.size());
        file.WriteAtomToBuffer(&out, &offset, &size);
        return size;
    }

    // Holds raw pointers into the vectors below, so this object must outlive each CMP4File that
    // uses it and must not be copied.
    CMP4Parameters p;

private:
    struct Track {
        std::vector<uint32_t> durations, sizes, positions;
        // One block is enough to make the stream count as present; a stream without blocks gets no
        // track.
        std::vector<_BlockPosition> blocks = {{0, 2048}};
    };

    // Takes the track by reference because the parameters keep the addresses of its vectors. The
    // vectors must not grow afterwards. The durations are pairs, so the run count is half their
    // length.
    void setTrack(int kind, int stream, Track& track)
    {
        p.timeToSampleCount[kind][stream] = uint32_t(track.durations.size() / 2);
        p.timeToSample[kind][stream] = track.durations.data();
        p.sampleSizeCount[kind][stream] = uint32_t(track.sizes.size());
        p.sampleSizes[kind][stream] = track.sizes.data();
        p.samplePositionCount[kind][stream] = uint32_t(track.positions.size());
        p.samplePositions[kind][stream] = track.positions.data();
        p.blockCount[kind][stream] = 1;
        p.blocks[kind][stream] = track.blocks.data();
    }

    Track video;
    Track audio[kAudioStreams];
    std::vector<uint32_t> compositionOffsets, syncSamples;
};

std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

struct HeaderFixture : ::testing::Test {
    // Works in two passes, since the position of the media data depends on the size of the boxes
    // before it: the tree is measured first, then told where the data starts.
    std::string build(int audioMask, int defaultAudio)
    {
        title = std::make_unique<SyntheticTitle>(audioMask);
        file = std::make_unique<CMP4File>(audioMask, defaultAudio);
        file->SetParameters(&title->p);
        int prefix, movie, movieEnd, freeLength;
        file->GetHeaderSizes(prefix, movie, movieEnd, freeLength);
        // Fix the layout as the interleaver does: no free box.
        title->p.headerSize = title->p.dataStart = uint32_t(movieEnd + 8);
        // Needed after the change of headerSize, so that the tree drops the free box that filled
        // the old reservation.
        file->UpdateHeaderSize();
        return title->write(*file);
    }

    // Declared before the tree and so destroyed after it, because the tree works on this title's
    // parameters.
    std::unique_ptr<SyntheticTitle> title;
    std::unique_ptr<CMP4File> file;
};

TEST_F(HeaderFixture, startsWithTheBrandsAndTheProfileBoxThenTheMovieAndTheMediaDataHeader)
{
    const std::string bytes = build(0x1, 0);
    EXPECT_EQ(hex(bytes.substr(0, 32)),
              "00000020" "6674797" "0" "4D534E56" "00000200" "4D534E56" "4D345620" "6D703431" "69736F6D");
    // A box starts with its 4-byte size, so the type of the box at 32 is found at 36. Its 148
    // bytes put the movie box at 180.
    EXPECT_EQ(bytes.substr(36, 8), "uuidPROF");
    EXPECT_EQ(be32(bytes, 32), 148u);
    EXPECT_EQ(hex(bytes.substr(44, 12)), "21D24FCEBB88695CFAC9C740");
    EXPECT_EQ(bytes.substr(184, 4), "moov");
    const uint32_t moov = be32(bytes, 180);
    ASSERT_EQ(bytes.size(), 180u + moov + 8);
    EXPECT_EQ(bytes.substr(180 + moov + 4, 4), "mdat");
    // The title has no muxed elements, so the media data box counts only its own 8-byte header.
    EXPECT_EQ(be32(bytes, 180 + moov), 8u);
    EXPECT_TRUE(Mp4Test::sizesConsistent(bytes));
    EXPECT_TRUE(find(bytes, "free").empty());
}

TEST_F(HeaderFixture, profileBoxCarriesTheFirstAudioStreamAndTheVideoFormat)
{
    const std::string bytes = build(0x1, 0);
    const std::string prof = bytes.substr(32, 148);
    EXPECT_EQ(hex(prof.substr(24, 8)), "0000000000000003");
    EXPECT_EQ(hex(prof.substr(32, 20)), "00000014" "46505246" "000000000000000000000000");
    // The numbers come from the parameters: 0x0002EE00 is the bit rate 192000 and 0x0000BB80 the
    // sample rate 48000.
    EXPECT_EQ(hex(prof.substr(52, 44)),
              "0000002C" "41505246" "00000000" "00000002" "6D703461" "0000020F" "00000000"
              "0002EE00" "0002EE00" "0000BB80" "00000002");
    // 0x004C4B40 is the video bit rate of 5000000, and 0x02D0 by 0x01E0 is 720 by 480. The frame
    // rate 0x001DF854 is 30000/1001 in 16.16 fixed point: 29.97003 × 65536, rounded to 1964116.
    EXPECT_EQ(hex(prof.substr(96, 52)),
              "00000034" "56505246" "00000000" "00000001" "61766331" "014D" "0015" "00000000"
              "004C4B40" "004C4B40" "001DF854" "001DF854" "02D0" "01E0" "00010001");
}

TEST_F(HeaderFixture, movieHeaderAndObjectDescriptorAreExact)
{
    const std::string bytes = build(0x1, 0);
    const auto mvhd = find(bytes, "moov/mvhd");
    ASSERT_EQ(mvhd.size(), 1u);
    ASSERT_EQ(mvhd[0].size, 108u);
    // Creation and modification time are a constant, not the clock, so equal parameters give equal
    // headers.
    EXPECT_EQ(be32(bytes, mvhd[0].payload() + 4), 3335439312u);
    EXPECT_EQ(be32(bytes, mvhd[0].payload() + 8), 3335439312u);
    EXPECT_EQ(be32(bytes, mvhd[0].payload() + 12), 120000u);
    EXPECT_EQ(be32(bytes, mvhd[0].payload() + 16), 4u * 4004);
    // The next track ID is 11 although this movie has only two tracks: it does not depend on how
    // many tracks are written.
    EXPECT_EQ(be32(bytes, mvhd[0].offset + 104), 11u);
    const auto iods = find(bytes, "moov/iods");
    ASSERT_EQ(iods.size(), 1u);
    EXPECT_EQ(hex(Mp4Test::boxBytes(bytes, iods[0])),
              "00000018" "696F6473" "00000000" "10" "80808007" "004F" "FFFF0000FF");
}

struct AudioTrackCase {
    int mask;
    int defaultAudio;
    // track ID and tkhd flags of each audio stream, 0 when absent
    std::vector<std::pair<int, int>> expected;
};

class AudioTrackOrder : public HeaderFixture, public ::testing::WithParamInterface<AudioTrackCase> {};

TEST_P(AudioTrackOrder, defaultStreamComesFirstAndIsTheEnabledTrack)
{
    const AudioTrackCase& c = GetParam();
    const std::string bytes = build(c.mask, c.defaultAudio);
    const auto tkhds = find(bytes, "moov/trak/tkhd");
    const auto mdhds = find(bytes, "moov/trak/mdia/mdhd");
    const auto hdlrs = find(bytes, "moov/trak/mdia/hdlr");
    ASSERT_EQ(tkhds.size(), hdlrs.size());
    // Streams without a track keep the pair {0, 0}, which is how the cases state an absent stream.
    std::vector<std::pair<int, int>> seen(c.expected.size(), {0, 0});
    for (size_t t = 0; t < tkhds.size(); ++t) {
        if (bytes.substr(hdlrs[t].payload() + 8, 4) != "soun")
            continue;
        // In a version 0 track header the ID follows the flags and two 32-bit times, at payload +
        // 12. The low 24 bits of the first word are the flags: 1 for enabled, 2 for used in the
        // movie.
        const int id = int(be32(bytes, tkhds[t].payload() + 12));
        const int flags = int(be32(bytes, tkhds[t].payload()) & 0xFFFFFF);
        // Each stream's duration is unique, so it names the stream.
        const int stream = int(be32(bytes, mdhds[t].payload() + 16) / 2 - 2560);
        ASSERT_LT(stream, int(seen.size()));
        seen[stream] = {id, flags};
    }
    EXPECT_EQ(seen, c.expected);
}

// The default stream gets ID 2 and flags 3; the others follow in stream order with flags 2,
// present but not enabled. In the second case the default, 5, is not in the mask, so the only
// stream there is, number 2, takes its place.
INSTANTIATE_TEST_SUITE_P(Masks, AudioTrackOrder, ::testing::Values(
    AudioTrackCase{0x3, 1, {{3, 2}, {2, 3}}},
    AudioTrackCase{0x4, 5, {{0, 0}, {0, 0}, {2, 3}}},
    AudioTrackCase{0x7, 0, {{2, 3}, {3, 2}, {4, 2}}},
    AudioTrackCase{0x5, 2, {{3, 2}, {0, 0}, {2, 3}}}));

TEST_F(HeaderFixture, streamInTheMaskWithoutDataBlocksHasNoTrackAndChangesNoOtherId)
{
    title = std::make_unique<SyntheticTitle>(0x3);
    // The mask still names stream 0, but without blocks it gets no track. Stream 1 keeps ID 2, and
    // the next track ID remains 11 as in a complete title.
    title->p.blockCount[kTrackAudio][0] = 0;
    CMP4File tree(0x3, 1);
    tree.SetParameters(&title->p);
    const std::string bytes = title->write(tree);
    const auto tkhds = find(bytes, "moov/trak/tkhd");
    ASSERT_EQ(tkhds.size(), 2u);
    EXPECT_EQ(be32(bytes, tkhds[1].payload() + 12), 2u);
    const auto mvhd = find(bytes, "moov/mvhd");
    EXPECT_EQ(be32(bytes, mvhd[0].offset + 104), 11u);
}

TEST_F(HeaderFixture, videoTrackBoxesAreExact)
{
    const std::string bytes = build(0x1, 0);
    // Both runs of 4004 (0x0FA4) appear unmerged, and the offset 8008 is 0x1F48 in the table after
    // it.
    EXPECT_EQ(hex(Mp4Test::boxBytes(bytes, find(bytes, "moov/trak/mdia/minf/stbl/stts")[0])),
              "00000020" "73747473" "00000000" "00000002" "00000003" "00000FA4" "00000001" "00000FA4");
    EXPECT_EQ(hex(Mp4Test::boxBytes(bytes, find(bytes, "moov/trak/mdia/minf/stbl/ctts")[0])),
              "00000020" "63747473" "00000000" "00000002" "00000001" "00001F48" "00000003" "00000000");
    EXPECT_EQ(hex(Mp4Test::boxBytes(bytes, find(bytes, "moov/trak/mdia/minf/stbl/stss")[0])),
              "00000018" "73747373" "00000000" "00000002" "00000001" "00000003");
    // A single entry stating one sample per chunk holds for the whole track, so the chunk offsets
    // are at the same time sample offsets.
    EXPECT_EQ(hex(Mp4Test::boxBytes(bytes, find(bytes, "moov/trak/mdia/minf/stbl/stsc")[0])),
              "0000001C" "73747363" "00000000" "00000001" "00000001" "00000001" "00000001");
    // Without chapters there is no chapter track to name.
    EXPECT_TRUE(find(bytes, "moov/trak/tref").empty());
    EXPECT_EQ(hex(Mp4Test::boxBytes(bytes, find(bytes, "moov/trak/mdia/minf/vmhd")[0])),
              "00000014" "766D6864" "00000001" "0000000000000000");
    EXPECT_EQ(hex(Mp4Test::boxBytes(bytes, find(bytes, "moov/trak/mdia/minf/dinf")[0])),
              "00000024" "64696E66" "0000001C" "64726566" "00000000" "00000001" "0000000C" "75726C20" "00000001");
    EXPECT_EQ(hex(Mp4Test::boxBytes(bytes, find(bytes, "moov/trak/uuid")[0])),
              "00000034" "75756964" "55534D54" "21D24FCEBB88695CFAC9C740"
              "0000001C" "4D544454" "0001" "0012" "0000000A" "55C4" "0000" "00000001" "00000000");

    const auto stsd = find(bytes, "moov/trak/mdia/minf/stbl/stsd")[0];
    // 16 bytes of box header, flags and entry count, then the entry: 86 bytes of picture
    // description, 16 for the pixel aspect box, 8 for the header of the configuration box, and the
    // 5 configuration bytes.
    ASSERT_EQ(stsd.size, 16u + 110 + 5);
    const std::string entry = bytes.substr(stsd.payload() + 8, 110 + 5);
    EXPECT_EQ(hex(entry.substr(0, 36)),
              "00000073" "61766331" "000000000000" "0001" "0000" "0000" "000000000000000000000000" "02D0" "01E0");
    EXPECT_EQ(hex(entry.substr(36, 14)), "00480000" "00480000" "00000000" "0001");
    EXPECT_EQ(entry.substr(50, 32), std::string(32, '\0'));
    // The pixel aspect is 4 × 480 to 3 × 720, reduced to 8:9.
    EXPECT_EQ(hex(entry.substr(82, 33)),
              "0018" "FFFF" "00000010" "70617370" "00000008" "00000009" "0000000D" "61766343" "014D401EFF");
}

TEST_F(HeaderFixture, audioTrackBoxesAreExact)
{
    const std::string bytes = build(0x1, 0);
    const auto stsds = find(bytes, "moov/trak/mdia/minf/stbl/stsd");
    ASSERT_EQ(stsds.size(), 2u);
    // The sample rate is 16.16 fixed point, so 48000 is written as BB800000. Descriptor lengths
    // always take four bytes, and the outer one covers the inner ones: 13 + 5 + 2 = 20 (0x14) for
    // the decoder configuration, and 3 + 25 + 3 = 31 (0x1F) around it.
    EXPECT_EQ(hex(bytes.substr(stsds[1].payload() + 8, 84)),
              "00000054" "6D703461" "000000000000" "0001" "00000000" "00000000" "0002" "0010" "0000" "0000"
              "BB800000"
              "00000030" "65736473" "00000000"
              "03" "8080801F" "0001" "00"
              "04" "80808014" "40" "15" "000000" "0002EE00" "0002EE00"
              "05" "80808002" "1190"
              "06" "01" "02");
    EXPECT_EQ(hex(Mp4Test::boxBytes(bytes, find(bytes, "moov/trak/udta")[0])),
              "00000016" "75647461" "0000000E" "6E616D65" "53746572656F");
    EXPECT_EQ(hex(Mp4Test::boxBytes(bytes, find(bytes, "moov/trak/mdia/minf/smhd")[0])),
              "00000010" "736D6864" "00000000" "00000000");
    const auto hdlrs = find(bytes, "moov/trak/mdia/hdlr");
    ASSERT_EQ(hdlrs.size(), 2u);
    const std::string name = "Zida Audio Media Handler";
    // 8 bytes of box header, 24 of fixed fields, the name and its terminating zero.
    EXPECT_EQ(hdlrs[1].size, 33u + name.size());
    EXPECT_EQ(bytes.substr(hdlrs[1].payload() + 24, name.size() + 1), name + std::string(1, '\0'));
    // Only the video has composition offsets, so two tracks share a single such table.
    EXPECT_TRUE(find(bytes, "moov/trak/mdia/minf/stbl/ctts").size() == 1);
}

TEST_F(HeaderFixture, audioLanguageComesFromTheRemuxersEntries)
{
    title = std::make_unique<SyntheticTitle>(0x3);
    _AudioLanguage languages[8] = {};
    // The two letters are packed with the first one in the low byte.
    languages[0].language = 'd' | ('e' << 8);
    // A stream without a known language is written as English, like the video track.
    languages[1].language = -1;
    title->p.audioLanguages = languages;
    CMP4File tree(0x3, 0);
    tree.SetParameters(&title->p);
    const std::string bytes = title->write(tree);
    const auto mdhds = find(bytes, "moov/trak/mdia/mdhd");
    ASSERT_EQ(mdhds.size(), 3u);
    EXPECT_EQ(be16(bytes, mdhds[0].payload() + 20), 0x15C7);
    EXPECT_EQ(be16(bytes, mdhds[1].payload() + 20), 0x10B5);
    EXPECT_EQ(be16(bytes, mdhds[2].payload() + 20), 0x15C7);
}

TEST_F(HeaderFixture, delaysBecomeEmptyEditsAndAStillTimeADwellEdit)
{
    title = std::make_unique<SyntheticTitle>(0x1);
    title->p.videoDelay = 6000;
    title->p.audioDelay[0] = 3000;
    title->p.minimumVideoDuration = 10 * 120000;
    CMP4File tree(0x1, 0);
    tree.SetParameters(&title->p);
    const std::string bytes = title->write(tree);

    // The samples last 4 × 4004; the first picture is shown at the first
    // composition offset 8008, the last one at 8008 + 3 × 4004 = 20020.
    const auto word = [](uint32_t v) { return hex(std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}); };
    const uint32_t samples = 4 * 4004;
    // What the dwell has to add: 1200000 - 16016 = 1183984 ticks, so that pictures and dwell
    // together last the ten seconds asked for.
    const uint32_t extension = 1200000 - samples;
    const auto elsts = find(bytes, "moov/trak/edts/elst");
    ASSERT_EQ(elsts.size(), 2u);
    // The video's delay is an empty edit of 6000 (0x1770), then come the samples from the first
    // composition offset on, and last the final picture at rate 0.
    EXPECT_EQ(hex(Mp4Test::boxBytes(bytes, elsts[0]).substr(8)),
              "00000000" "00000003"
              "00001770" "FFFFFFFF" "00010000" +
              word(samples) + "00001F48" "00010000" +
              word(extension) + word(20020) + "00000000");
    // The sound (0x1400 long) is edited on to where the pictures' data ends
    // without their edits: at 6000 + 8008 + samples, from its own delay on.
    EXPECT_EQ(hex(Mp4Test::boxBytes(bytes, elsts[1]).substr(8)),
              "00000000" "00000002" "00000BB8" "FFFFFFFF" "00010000" + word(6000 + 8008 + samples - 3000) +
                  "00000000" "00010000");
    const auto tkhd = find(bytes, "moov/trak/tkhd")[0];
    // Track header and media header state the lengthened duration, not the 16016 ticks of the
    // samples.
    EXPECT_EQ(be32(bytes, tkhd.payload() + 20), 1200000u);
    const auto mdhd = find(bytes, "moov/trak/mdia/mdhd")[0];
    EXPECT_EQ(be32(bytes, mdhd.payload() + 16), 1200000u);
}

TEST_F(HeaderFixture, noSyncSamplesGiveAnEmptySyncTable)
{
    title = std::make_unique<SyntheticTitle>(0x1);
    // The empty table must still be written. A file without a sync table declares each sample a
    // sync sample, the opposite of what is meant. The box is then just 16 bytes: header, flags and
    // a count of 0.
    title->p.syncSampleCount = 0;
    CMP4File tree(0x1, 0);
    tree.SetParameters(&title->p);
    const std::string bytes = title->write(tree);
    const auto stss = find(bytes, "moov/trak/mdia/minf/stbl/stss");
    ASSERT_EQ(stss.size(), 1u);
    EXPECT_EQ(stss[0].size, 16u);
}

TEST(PixelAspect, followsThePictureShape)
{
    int h = 0, v = 0;
    // The ratio is aspectX × height to aspectY × width in lowest terms. For 16:9 at 720 by 480
    // that is 7680 to 6480, or 32:27. Without a picture size the result is 0:0 and no division
    // takes place.
    CAtomSTSD::CalcPAR(720, 480, 4, 3, &h, &v);
    EXPECT_EQ(std::make_pair(h, v), std::make_pair(8, 9));
    CAtomSTSD::CalcPAR(720, 480, 16, 9, &h, &v);
    EXPECT_EQ(std::make_pair(h, v), std::make_pair(32, 27));
    CAtomSTSD::CalcPAR(720, 576, 16, 9, &h, &v);
    EXPECT_EQ(std::make_pair(h, v), std::make_pair(64, 45));
    CAtomSTSD::CalcPAR(0, 0, 0, 0, &h, &v);
    EXPECT_EQ(std::make_pair(h, v), std::make_pair(0, 0));
}

// A picture size from a crafted stream-information file: 9 x width and
// 16 x height wrapped to INT_MIN / -1 in int arithmetic and killed the
// process with SIGFPE while the sample description was written.
TEST(PixelAspect, aPictureSizeBeyondSixteenBitsIsStatedAsUnknown)
{
    // Starting from -1 proves that the zeros are written and not just left over.
    int h = -1, v = -1;
    CAtomSTSD::CalcPAR(0x471C71C7, 0x08000000, 16, 9, &h, &v);
    EXPECT_EQ(std::make_pair(h, v), std::make_pair(0, 0));
    CAtomSTSD::CalcPAR(-720, 480, 16, 9, &h, &v);
    EXPECT_EQ(std::make_pair(h, v), std::make_pair(0, 0));
    // The largest size still computed. A square picture gives back the display aspect itself.
    CAtomSTSD::CalcPAR(65535, 65535, 16, 9, &h, &v);
    EXPECT_EQ(std::make_pair(h, v), std::make_pair(16, 9));

    // The same size once more through the whole header: writing has to finish and still contain a
    // sample description.
    SyntheticTitle title(0x1);
    title.p.width = 0x471C71C7;
    title.p.height = 0x08000000;
    title.p.aspectX = 16;
    title.p.aspectY = 9;
    CMP4File tree(0x1, 0);
    tree.SetParameters(&title.p);
    const std::string bytes = title.write(tree);
    const auto stsd = find(bytes, "moov/trak/mdia/minf/stbl/stsd");
    ASSERT_FALSE(stsd.empty());
}

TEST_F(HeaderFixture, anyWindowEqualsTheSameBytesOfOneWholeWrite)
{
    // Streams 0, 1 and 3 with 3 as default, so the order of the tracks differs from that of the
    // streams and one number is skipped.
    const std::string whole = build(0xB, 3);
    std::mt19937 random(12345);
    // Chosen at box borders: 31 and 179 straddle the ends of the first two boxes, 32 covers the
    // profile box exactly, and the last 8 bytes are the media data header.
    std::vector<std::pair<int, int>> windows = {
        {0, 1}, {31, 2}, {32, 148}, {int(whole.size()) - 8, 8}, {int(whole.size()) - 1, 1},
        {0, int(whole.size())}, {179, 3}};
    for (int i = 0; i < 400; ++i) {
        const int offset = int(random() % whole.size());
        const int size = 1 + int(random() % (i % 2 ? 16 : 700));
        windows.push_back({offset, size});
    }
    for (const auto& w : windows) {
        const int size = std::min<int>(w.second, int(whole.size()) - w.first);
        // The window is clipped to the header and prefilled with 0x55, so a byte that was skipped
        // does not pass for a written zero.
        std::string window(size, '\x55');
        const int left = SyntheticTitle::writeWindow(*file, w.first, window);
        ASSERT_EQ(left, 0) << w.first;
        ASSERT_EQ(window, whole.substr(w.first, size)) << "window at " << w.first << " of " << size;
    }
}

TEST_F(HeaderFixture, windowArgumentsAdvancePastWhatWasWritten)
{
    const std::string whole = build(0x1, 0);
    std::string window(10, '\0');
    unsigned char* out = reinterpret_cast<unsigned char*>(&window[0]);
    // Only 4 of the 10 bytes asked for lie in the header. The remaining size of 6, the offset 0
    // and the moved pointer let a caller continue at once with the media data in the same buffer.
    int offset = int(whole.size()) - 4;
    int size = 10;
    file->WriteAtomToBuffer(&out, &offset, &size);
    EXPECT_EQ(size, 6);
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(out, reinterpret_cast<unsigned char*>(&window[0]) + 4);

    // A window wholly beyond the tree keeps the rest of its offset.
    out = reinterpret_cast<unsigned char*>(&window[0]);
    // Starting 5 bytes past the header, nothing is written and the offset becomes 5, the position
    // within what follows the header.
    offset = int(whole.size()) + 5;
    size = 10;
    file->WriteAtomToBuffer(&out, &offset, &size);
    EXPECT_EQ(size, 10);
    EXPECT_EQ(offset, 5);
}

TEST_F(HeaderFixture, freeBoxFillsTheReservationUntilTheLayoutIsFixed)
{
    title = std::make_unique<SyntheticTitle>(0x1);
    CMP4File tree(0x1, 0);
    tree.SetParameters(&title->p);
    int prefix, movie, movieEnd, freeLength;
    tree.GetHeaderSizes(prefix, movie, movieEnd, freeLength);
    EXPECT_EQ(prefix, 180);
    EXPECT_EQ(movieEnd, prefix + movie);
    // Movie box, free box and the 8-byte media data header together fill the reserved 16 MiB
    // exactly, so the data can start at a fixed place before the final size of the movie box is
    // known.
    EXPECT_EQ(movieEnd + freeLength + 8, 16777216);
}

} // namespace
