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

using namespace Mp4Test;

namespace {

bool toolInstalled(const std::string& tool)
{
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a command; its exit status and what it printed on both outputs.
int run(const std::string& command, std::string* output)
{
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return -1;
    char chunk[4096];
    size_t n = 0;
    while ((n = fread(chunk, 1, sizeof(chunk), pipe)) > 0)
        output->append(chunk, n);
    return pclose(pipe);
}

// The fixture streams as a title of two cells, split at a key frame.
TitleSpec fixtureTitle(const FixtureStreams& streams)
{
    TitleSpec title;
    title.width = 320;
    title.height = 240;
    title.frameRateCode = 1;
    title.videoBitrate = 200000;
    title.avcConfig = streams.avcConfig;
    title.audioConfig = streams.audioConfig;
    title.audioBitrate = 64000;
    const size_t videoSplit = 24;
    const size_t audioSplit = 45;
    title.cells.push_back(streamCell(streams, 1, 1, 0, videoSplit, 0, audioSplit));
    title.cells.push_back(streamCell(streams, 1, 2, videoSplit, streams.video.size(), audioSplit, streams.audio.size()));
    return title;
}

class RealStreams : public ::testing::Test {
protected:
    void SetUp() override
    {
        streams = loadFixtureStreams();
        ASSERT_EQ(streams.video.size(), 50u);
        ASSERT_GT(streams.audio.size(), 90u);
        const TitleSpec title = fixtureTitle(streams);
        const TitleSet set = buildTitleSet(title);
        const std::string package = dir.write(
            "title.zip", zipStored({{"AV_TS/VTS_01_1.ASI", set.info}, {"AV_TS/VTS_01_1.XVO", set.samples}}));
        ASSERT_TRUE(zip.OpenFile(package.c_str()));
        char name[] = "AV_TS\\VTS_01_1.ASI";
        ASSERT_TRUE(reader->OpenFile(&zip, name, 0, 0));
        for (const CellSpec& cell : title.cells)
            ASSERT_TRUE(reader->AddCell(cell.vob, cell.cell, cell.cell == 1));
        ASSERT_TRUE(reader->Finalize(false));
        bytes.resize(reader->FileLen());
        ASSERT_EQ(reader->Read(reinterpret_cast<unsigned char*>(&bytes[0]), 0, unsigned(bytes.size())), bytes.size());
        mp4 = dir.write("title.mp4", bytes);
    }

    FixtureStreams streams;
    VornTest::TempDir dir;
    CZIPFile zip;
    std::unique_ptr<CInfoFile> reader = std::make_unique<CInfoFile>();
    std::string bytes;
    std::string mp4;
};

TEST_F(RealStreams, boxTreeIsConsistentEverywhere)
{
    EXPECT_TRUE(sizesConsistent(bytes));
    EXPECT_EQ(sampleTableFault(bytes), "");
    EXPECT_EQ(find(bytes, "moov/trak/mdia/minf/stbl/stsd").size(), 2u);
}

TEST_F(RealStreams, ffprobeCountsEveryPacket)
{
    if (!toolInstalled("ffprobe"))
        GTEST_SKIP() << "ffprobe is not installed";
    std::string output;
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
    EXPECT_EQ(status, 0);
    // The video track's "tref" names the chapter track, which is never
    // written; ffmpeg says so once. Nothing else may be reported.
    const std::string chapterNote = "Referenced QT chapter track not found\n";
    const size_t note = output.find(chapterNote);
    if (note != std::string::npos)
        output.erase(output.rfind('[', note), note + chapterNote.size() - output.rfind('[', note));
    EXPECT_EQ(output, "");
}

TEST_F(RealStreams, gstreamerDemuxesBothTracks)
{
    if (!toolInstalled("gst-launch-1.0") || std::system("gst-inspect-1.0 qtdemux >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "GStreamer's qtdemux is not installed";
    std::string output;
    const int status = run("gst-launch-1.0 -q filesrc location='" + mp4 + "' ! qtdemux name=d "
                           "d.video_0 ! queue ! fakesink d.audio_0 ! queue ! fakesink", &output);
    EXPECT_EQ(status, 0) << output;
}

} // namespace
