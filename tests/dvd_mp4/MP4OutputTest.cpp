/*
 * These tests turn encoded sample streams into a small DVD-style package, have CInfoFile present
 * it as an MP4 file, and check the result both in memory and with external players. The fixtures
 * build a TitleSpec, zip its info and sample files, open them through CZIPFile, add the cells,
 * finalize, and write the MP4 bytes to a temporary directory. RealStreams uses two cells that join
 * without a gap, while PlayedStreams adds delayed pictures, audio gaps and chapters. Tests that
 * need ffmpeg, ffprobe or GStreamer skip themselves when the tool is absent.
 */
#include "BoxWalker.h"
#include "DvdPackage.h"

#include "dvd/InfoFile.h"
#include "dvd/ZIPFile.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

using namespace Mp4Test;

namespace {

// The shell's own lookup answers, through its exit status. The name goes into the command
// unquoted, so pass a plain program name.
bool toolInstalled(const std::string& tool)
{
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a command; its exit status and what it printed on both outputs.
int run(const std::string& command, std::string* output)
{
    // The appended redirection binds to the last command of a pipeline only, so for "ffmpeg ... |
    // wc -c" ffmpeg's messages stay out of the output.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return -1;
    char chunk[4096];
    size_t n = 0;
    while ((n = fread(chunk, 1, sizeof(chunk), pipe)) > 0)
        output->append(chunk, n);
    // pclose gives a wait status, not a plain exit code: on Linux an exit code of 1 arrives as
    // 256. Compare it with 0 only. For a pipeline it reflects the last command.
    return pclose(pipe);
}

// A title in the fixture streams' format, without cells.
TitleSpec fixtureFormat(const FixtureStreams& streams)
{
    TitleSpec title;
    // The ffprobe test and the raw picture size in the GStreamer test repeat 320 and 240, so a
    // change here must be made there too.
    title.width = 320;
    title.height = 240;
    title.frameRateCode = 1;
    title.videoBitrate = 200000;
    title.avcConfig = streams.avcConfig;
    title.audioConfig = streams.audioConfig;
    title.audioBitrate = 64000;
    return title;
}

// The fixture streams as a title of two cells, split at a key frame.
TitleSpec fixtureTitle(const FixtureStreams& streams)
{
    TitleSpec title = fixtureFormat(streams);
    // Both splits fall on the same tick: 24 pictures of 4800 and 45 audio samples of 2560 each
    // make 115200. The second cell therefore starts with sound and picture together, and no
    // padding is needed.
    const size_t videoSplit = 24;
    const size_t audioSplit = 45;
    for (int c = 0; c < 2; ++c) {
        CellSpec cell;
        cell.vob = 1;
        cell.cell = c + 1;
        const size_t first = c == 0 ? 0 : videoSplit;
        const size_t end = c == 0 ? videoSplit : streams.video.size();
        std::vector<uint32_t> offsets;
        for (size_t k = first; k < end; ++k) {
            cell.video.samples.push_back(streams.video[k]);
            cell.video.durations.push_back(4800);
            offsets.push_back(streams.compositionOffsets[k]);
        }
        // Key frame numbers count from 1, hence the comparison that leaves out first and takes in
        // end. With first at 24, number 25 becomes 1 in the second cell, while 24 would still
        // belong to the first.
        for (uint32_t key : streams.keyFrames)
            if (key > first && key <= end)
                cell.keyFrames.push_back(uint32_t(key - first));
        cell.compositionOffsets = runs(offsets);
        StreamCell& audio = cell.audio[0];
        const size_t audioFirst = c == 0 ? 0 : audioSplit;
        const size_t audioEnd = c == 0 ? audioSplit : streams.audio.size();
        for (size_t k = audioFirst; k < audioEnd; ++k) {
            audio.samples.push_back(streams.audio[k]);
            audio.durations.push_back(2560);
        }
        title.cells.push_back(cell);
    }
    return title;
}

// Holds the gapless title both as bytes in memory, for the box checks, and as a file on disk, for
// the tools. Assertions in SetUp stop a test before its body if any step of the reading fails.
class RealStreams : public ::testing::Test {
protected:
    void SetUp() override
    {
        streams = loadFixtureStreams();
        // The count of 50 is also written into the ffprobe test's expected text. More than 90
        // audio samples leave the second cell at least 46 after the split at 45.
        ASSERT_EQ(streams.video.size(), 50u);
        ASSERT_GT(streams.audio.size(), 90u);
        const TitleSpec title = fixtureTitle(streams);
        const TitleSet set = buildTitleSet(title);
        const std::string package = dir.write(
            "title.zip", zipStored({{"AV_TS/VTS_01_1.ASI", set.info}, {"AV_TS/VTS_01_1.XVO", set.samples}}));
        ASSERT_TRUE(zip.OpenFile(package.c_str()));
        // The archive entry is stored with a forward slash but asked for with a backslash, so
        // opening also depends on the two being matched.
        char name[] = "AV_TS\\VTS_01_1.ASI";
        ASSERT_TRUE(reader->OpenFile(&zip, name, 0, 0));
        // The last argument marks a chapter start. Only cell 1 sets it, so both cells lie in one
        // chapter.
        for (const CellSpec& cell : title.cells)
            ASSERT_TRUE(reader->AddCell(cell.vob, cell.cell, cell.cell == 1));
        // Every cell has to be added before this call, and the length and contents are taken only
        // after it.
        ASSERT_TRUE(reader->Finalize(false));
        bytes.resize(reader->FileLen());
        ASSERT_EQ(reader->Read(reinterpret_cast<unsigned char*>(&bytes[0]), 0, unsigned(bytes.size())), bytes.size());
        mp4 = dir.write("title.mp4", bytes);
    }

    FixtureStreams streams;
    // Declaration order matters here: members are destroyed in reverse, so the reader goes before
    // the zip it was given a pointer to, and the zip before the directory that holds its archive.
    VornTest::TempDir dir;
    CZIPFile zip;
    std::unique_ptr<CInfoFile> reader = std::make_unique<CInfoFile>();
    std::string bytes;
    std::string mp4;
};

TEST_F(RealStreams, boxTreeIsConsistentEverywhere)
{
    EXPECT_TRUE(sizesConsistent(bytes));
    // Comparing with an empty string, not a flag, makes a failure print which fault was found.
    EXPECT_EQ(sampleTableFault(bytes), "");
    // Video, audio and the chapter track.
    EXPECT_EQ(find(bytes, "moov/trak/mdia/minf/stbl/stsd").size(), 3u);
}

TEST_F(RealStreams, ffprobeCountsEveryPacket)
{
    if (!toolInstalled("ffprobe"))
        GTEST_SKIP() << "ffprobe is not installed";
    std::string output;
    // ffprobe prints fields in its own order, not the requested one, so the packet count comes
    // last. Audio has no width or height, which leaves just the codec and the count.
    const int status = run("ffprobe -v error -count_packets -show_entries stream=codec_name,nb_read_packets,width,height "
                           "-of csv=p=0 '" + mp4 + "'", &output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("h264,320,240,50"), std::string::npos) << output;
    EXPECT_NE(output.find("aac," + std::to_string(streams.audio.size())), std::string::npos) << output;
}

TEST_F(RealStreams, ffmpegDecodesEveryFrameWithoutComplaint)
{
    if (!toolInstalled("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed";
    std::string output;
    const int status = run("ffmpeg -nostdin -v error -i '" + mp4 + "' -f null -", &output);
    // The status alone is not enough, since ffmpeg can report decoding errors and still exit with
    // 0. At this log level a good file prints nothing, so the output must be empty as well.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(output, "");
}

TEST_F(RealStreams, gstreamerDemuxesBothTracks)
{
    // The launcher can be installed without the plugin that holds qtdemux, so the element is
    // looked up separately.
    if (!toolInstalled("gst-launch-1.0") || std::system("gst-inspect-1.0 qtdemux >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "GStreamer's qtdemux is not installed";
    std::string output;
    // Each branch has a queue, and so its own thread; without them one sink waiting for its first
    // buffer could block the demuxer from feeding the other.
    const int status = run("gst-launch-1.0 -q filesrc location='" + mp4 + "' ! qtdemux name=d "
                           "d.video_0 ! queue ! fakesink d.audio_0 ! queue ! fakesink", &output);
    EXPECT_EQ(status, 0) << output;
}

// ---------------------------------------------------------------- what players show

// The fixture streams as a title of three cells cut at key frames, with the
// pictures shown two frames after their decoding, and audio that each later
// cell starts a little after the end of the audio before it, so that
// alignment pads the audio at both boundaries. Cells 1 and 3 begin chapters.
struct PlayedTitle {
    TitleSpec title;
    std::vector<bool> chapterStarts;
    // In ticks of 1/120000 second, summed over both boundaries.
    uint32_t audioPadding = 0;
};

PlayedTitle cellsWithGaps(const FixtureStreams& streams)
{
    PlayedTitle played;
    played.title = fixtureFormat(streams);
    TitleSpec& title = played.title;
    const size_t videoCuts[] = {0, 12, 36, streams.video.size()};
    // The third cell's audio ends within a picture of the video's end, so
    // that no picture needs holding.
    const size_t audioCuts[] = {0, 22, 67, 90};
    // Ticks after the start of the cell's video. With these values the gaps are 57600 - 56320 =
    // 1280 before cell 2, whose audio simply follows a short first cell, and 12000 before cell 3,
    // 13280 in all.
    const uint32_t audioStarts[] = {0, 0, 12000};
    uint32_t videoEnd = 0;
    uint32_t audioEnd = 0;
    for (int c = 0; c < 3; ++c) {
        CellSpec cell;
        cell.vob = 1;
        cell.cell = c + 1;
        std::vector<uint32_t> offsets;
        for (size_t k = videoCuts[c]; k < videoCuts[c + 1]; ++k) {
            cell.video.samples.push_back(streams.video[k]);
            cell.video.durations.push_back(4800);
            // The extra 4800 shows each picture one frame later than the fixture's own offset
            // does. The start time test still expects 0.000000, so this delay must not reach the
            // viewer.
            offsets.push_back(streams.compositionOffsets[k] + 4800);
        }
        for (uint32_t key : streams.keyFrames)
            if (key > videoCuts[c] && key <= videoCuts[c + 1])
                cell.keyFrames.push_back(uint32_t(key - videoCuts[c]));
        cell.compositionOffsets = runs(offsets);
        StreamCell& audio = cell.audio[0];
        audio.start = audioStarts[c];
        for (size_t k = audioCuts[c]; k < audioCuts[c + 1]; ++k) {
            audio.samples.push_back(streams.audio[k]);
            audio.durations.push_back(2560);
        }
        // The gap between where the audio ended and where this cell puts it.
        if (c > 0)
            played.audioPadding += videoEnd + audio.start - audioEnd;
        // Advance videoEnd only now: the padding above needs it to be the start of this cell,
        // which is the end of the cell before.
        videoEnd += uint32_t(cell.video.samples.size()) * 4800;
        // Taking the cell's length off again gives its start. For the third cell that is 240000 -
        // 67200 + 12000 + 58880 = 243680, which is 3680 past the video's end and so less than one
        // picture.
        audioEnd = videoEnd - uint32_t(cell.video.samples.size()) * 4800 + audio.start
                   + uint32_t(audio.samples.size()) * 2560;
        title.cells.push_back(cell);
        played.chapterStarts.push_back(c != 1);
    }
    return played;
}

// Same path as RealStreams, but with the title from cellsWithGaps, whose expected times and counts
// the tests derive from played. That title takes audio samples up to index 89, so the fixture
// stream needs at least 90.
class PlayedStreams : public ::testing::Test {
protected:
    void SetUp() override
    {
        streams = loadFixtureStreams();
        played = cellsWithGaps(streams);
        const TitleSet set = buildTitleSet(played.title);
        const std::string package = dir.write(
            "title.zip", zipStored({{"AV_TS/VTS_01_1.ASI", set.info}, {"AV_TS/VTS_01_1.XVO", set.samples}}));
        ASSERT_TRUE(zip.OpenFile(package.c_str()));
        char name[] = "AV_TS\\VTS_01_1.ASI";
        ASSERT_TRUE(reader->OpenFile(&zip, name, 0, 0));
        for (size_t c = 0; c < played.title.cells.size(); ++c)
            ASSERT_TRUE(reader->AddCell(1, int(c) + 1, played.chapterStarts[c]));
        ASSERT_TRUE(reader->Finalize(false));
        std::string bytes(reader->FileLen(), '\0');
        ASSERT_EQ(reader->Read(reinterpret_cast<unsigned char*>(&bytes[0]), 0, unsigned(bytes.size())), bytes.size());
        mp4 = dir.write("title.mp4", bytes);
    }

    double seconds(uint32_t ticks) const { return ticks / 120000.0; }
    // Counts what the cells hold, not streams.audio, because the title stops after 90 samples
    // however many the fixture has.
    long audioFrames() const
    {
        long frames = 0;
        for (const CellSpec& cell : played.title.cells)
            frames += long(cell.audio.at(0).samples.size());
        return frames;
    }

    FixtureStreams streams;
    PlayedTitle played;
    VornTest::TempDir dir;
    CZIPFile zip;
    std::unique_ptr<CInfoFile> reader = std::make_unique<CInfoFile>();
    std::string mp4;
};

TEST_F(PlayedStreams, ffmpegShowsEveryPictureAndPlaysEveryAudioSample)
{
    if (!toolInstalled("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed";
    // Without a gap the checks below would pass without testing the padding at all.
    ASSERT_GT(played.audioPadding, 0u);
    std::string pictures;
    // framemd5 writes one line per picture besides its # header lines, so grep's count is the
    // number of pictures.
    ASSERT_EQ(run("ffmpeg -nostdin -v error -i '" + mp4 + "' -map 0:v -f framemd5 - | grep -vc '^#'", &pictures), 0);
    EXPECT_EQ(std::stoi(pictures), int(streams.video.size()));
    // Mono 16-bit: two bytes per sample frame.
    std::string bytes;
    ASSERT_EQ(run("ffmpeg -nostdin -v error -i '" + mp4 + "' -map 0:a -ac 1 -f s16le - | wc -c", &bytes), 0);
    // The padding is silence in time, not extra samples: 90 × 1024 = 92160 are expected, with
    // nothing added for the gaps.
    EXPECT_EQ(std::stol(bytes) / 2, audioFrames() * 1024);
}

TEST_F(PlayedStreams, ffprobeFindsTheFirstPictureAndSoundWhereThePackagePutsThem)
{
    if (!toolInstalled("ffprobe"))
        GTEST_SKIP() << "ffprobe is not installed";
    std::string output;
    ASSERT_EQ(run("ffprobe -v error -show_entries stream=codec_type,start_time,duration -of csv=p=0 '" + mp4 + "'",
                  &output), 0) << output;
    // Both start at the title's start; the audio lasts its samples' durations
    // with the padding of the cell boundaries.
    const uint32_t audioTicks = uint32_t(audioFrames()) * 2560 + played.audioPadding;
    std::ostringstream expected;
    expected.setf(std::ios::fixed);
    // ffprobe prints six decimals. The video's 240000 ticks become 2.000000 and the audio's 243680
    // become 2.030667.
    expected.precision(6);
    expected << "video,0.000000," << seconds(uint32_t(streams.video.size()) * 4800) << "\n"
             << "audio,0.000000," << seconds(audioTicks) << "\n";
    // Only the start is compared, so streams listed after these two do not matter.
    EXPECT_EQ(output.substr(0, expected.str().size()), expected.str()) << output;
}

TEST_F(PlayedStreams, ffprobeListsTheChaptersWithTheirTimesAndNames)
{
    if (!toolInstalled("ffprobe"))
        GTEST_SKIP() << "ffprobe is not installed";
    std::string output;
    ASSERT_EQ(run("ffprobe -v error -show_chapters -of csv=p=0 '" + mp4 + "'", &output), 0) << output;
    // Chapter 2 begins with the third cell, after 36 pictures; the last
    // chapter lasts until the audio, the longest stream, ends.
    const uint32_t end = uint32_t(audioFrames()) * 2560 + played.audioPadding;
    // The fields are number, time base, start and end, each in ticks and then seconds, and the
    // title. The boundary is 172800 ticks or 1.440000. Eight characters hold all six decimals only
    // while times stay below ten seconds.
    const std::string expected = "0,1/120000,0,0.000000," + std::to_string(36 * 4800) + "," +
                                 std::to_string(36 * 4800 / 120000.0).substr(0, 8) + ",Chapter 1\n" +
                                 "1,1/120000," + std::to_string(36 * 4800) + "," +
                                 std::to_string(36 * 4800 / 120000.0).substr(0, 8) + "," + std::to_string(end) + "," +
                                 std::to_string(end / 120000.0).substr(0, 8) + ",Chapter 2\n";
    EXPECT_EQ(output, expected);
}

TEST_F(PlayedStreams, gstreamerShowsEveryPictureAndPlaysEveryAudioSample)
{
    if (!toolInstalled("gst-launch-1.0") || std::system("gst-inspect-1.0 avdec_h264 >/dev/null 2>&1") != 0 ||
        std::system("gst-inspect-1.0 avdec_aac >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "GStreamer's libav decoders are not installed";
    // The sinks drop what lies outside the demuxer's segments, as a player
    // does, and write the rest: raw pictures of 320 × 240 in I420 and mono
    // 16-bit sound.
    const std::string pictures = dir.file("pictures.yuv");
    const std::string sound = dir.file("sound.pcm");
    std::string output;
    const int status = run("gst-launch-1.0 -q filesrc location='" + mp4 + "' ! qtdemux name=d "
                           "d.video_0 ! queue ! avdec_h264 ! videoconvert ! video/x-raw,format=I420 ! "
                           "filesink location='" + pictures + "' "
                           "d.audio_0 ! queue ! avdec_aac ! audioconvert ! audio/x-raw,format=S16LE,channels=1 ! "
                           "filesink location='" + sound + "'", &output);
    ASSERT_EQ(status, 0) << output;
    // I420 takes one and a half bytes per pixel, so a picture has 115200 bytes and the 50 together
    // 5760000. A dropped or repeated picture changes the size.
    EXPECT_EQ(VornTest::readFile(pictures).size(), streams.video.size() * 320 * 240 * 3 / 2);
    EXPECT_EQ(long(VornTest::readFile(sound).size()) / 2, audioFrames() * 1024);
}

} // namespace
