// The virtual MP4 of a generated 2-hour DVD title (the H.264 and AAC test
// fixtures repeated: 180,000 video and about 340,000 audio samples in 120
// cells): time to finalise the header and the memory its tables take, time to
// the first MiB, sequential reads in the playback server's 16 KiB blocks
// beside plain reads of the sample file, and ffmpeg's "-c copy" remux of the
// same elementary streams for comparison.
//
// Then a title shaped like a real DVD's, made by ffmpeg at the first use: one
// minute of a PAL DVD program stream (ffmpeg's "pal-dvd" target: MPEG-2 video
// 720 x 576 at 25 frames per second in groups of 15 pictures with B-frames,
// AC-3 audio at 48 kHz, 2048-byte packs), repeated for the title's length
// (VORN_BENCH_DVD_MINUTES, default 20), and the same title as a package
// holds it (its streams transcoded to H.264 in groups of 12 pictures with
// B-frames and to AAC, one cell a minute, a chapter every five cells). Printed
// side by side: our time to the first media byte of the title's virtual MP4,
// the layout included (package opened, cells added, header laid out, first
// sample read), and ffmpeg's for the same title remuxed from the program
// stream to MP4 ("-c copy"): streamed as fragmented MP4 to a pipe (the first
// byte of the first "mdat") and written as a file that starts playing at once
// ("+faststart", which has its first media byte only when it is done).
#include "DvdPackage.h"

#include "dvd/InfoFile.h"
#include "dvd/ZIPFile.h"

#include "support/TempDir.h"
#include "support/TimeKeepingReporter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const int kCells = 120;
const int kLoopsPerCell = 30; // the fixture lasts 2 s: one minute per cell
const unsigned kBlock = 16 * 1024;

struct GeneratedTitle {
    VornTest::TempDir dir;
    std::string package;
    std::string sampleFile;
    std::string videoStream;
    std::string audioStream;
};

std::string adts(const std::string& frame, const std::string& config)
{
    const unsigned char object = (unsigned char)(config[0]) >> 3;
    const int frequency = (((unsigned char)config[0] & 7) << 1) | ((unsigned char)config[1] >> 7);
    const int channels = ((unsigned char)config[1] >> 3) & 15;
    const size_t length = frame.size() + 7;
    std::string header(7, '\0');
    header[0] = char(0xFF);
    header[1] = char(0xF1);
    header[2] = char(((object - 1) << 6) | (frequency << 2) | (channels >> 2));
    header[3] = char(((channels & 3) << 6) | (length >> 11));
    header[4] = char((length >> 3) & 0xFF);
    header[5] = char(((length & 7) << 5) | 0x1F);
    header[6] = char(0xFC);
    return header + frame;
}

const GeneratedTitle& title()
{
    static const std::unique_ptr<GeneratedTitle> generated = [] {
        auto t = std::make_unique<GeneratedTitle>();
        const Mp4Test::FixtureStreams streams = Mp4Test::loadFixtureStreams();
        Mp4Test::TitleSpec layout;
        layout.width = 320;
        layout.height = 240;
        layout.avcConfig = streams.avcConfig;
        layout.audioConfig = streams.audioConfig;
        std::string h264, aac;
        for (int c = 0; c < kCells; ++c) {
            Mp4Test::CellSpec cell;
            cell.vob = 1;
            cell.cell = c + 1;
            std::vector<uint32_t> offsets;
            for (int loop = 0; loop < kLoopsPerCell; ++loop) {
                for (size_t k = 0; k < streams.video.size(); ++k) {
                    cell.video.samples.push_back(streams.video[k]);
                    cell.video.durations.push_back(4800);
                    offsets.insert(offsets.end(), {1, streams.compositionOffsets[k]});
                    h264 += streams.video[k];
                }
                for (uint32_t key : streams.keyFrames)
                    cell.keyFrames.push_back(uint32_t(loop * streams.video.size() + key));
                for (const std::string& frame : streams.audio) {
                    cell.audio[0].samples.push_back(frame);
                    cell.audio[0].durations.push_back(2560);
                    aac += adts(frame, streams.audioConfig);
                }
            }
            cell.compositionOffsets = offsets;
            layout.cells.push_back(std::move(cell));
        }
        const Mp4Test::TitleSet set = Mp4Test::buildTitleSet(layout);
        layout.cells.clear();
        t->package = t->dir.write("title.zip",
                                  Mp4Test::zipStored({{"AV_TS/VTS_01_1.ASI", set.info}, {"AV_TS/VTS_01_1.XVO", set.samples}}));
        t->sampleFile = t->dir.write("samples.xvo", set.samples);
        t->videoStream = t->dir.write("video.h264", h264);
        t->audioStream = t->dir.write("audio.aac", aac);
        return t;
    }();
    return *generated;
}

// Bytes of the tables the reader keeps for the finished title.
double tableBytes(const CMP4Parameters& p)
{
    double bytes = double(p.muxElementCount) * sizeof(_MuxElement) + double(p.nalUnitCount) * sizeof(_NALUnit)
                   + double(p.syncSampleCapacity) * 4 + double(p.compositionOffsetCapacity) * 8;
    for (int k = 0; k < kTrackKinds; ++k) {
        for (int s = 0; s < kMaxStreams; ++s) {
            bytes += double(p.timeToSampleCapacity[k][s]) * 8 + double(p.sampleSizeCapacity[k][s]) * 4
                     + double(p.samplePositionCapacity[k][s]) * 4 + double(p.blockCapacity[k][s]) * sizeof(_BlockPosition)
                     + double(p.blockIndexCount[k][s]) * 4 + double(p.samplePositionCount[k][s]) * 4;
        }
    }
    return bytes;
}

// Lays out the title of `cells` cells of the package's title set 1, a
// chapter beginning every `cellsPerChapter` cells (none for 0).
bool remux(CZIPFile& zip, CInfoFile& reader, int cells = kCells, int cellsPerChapter = 0)
{
    char name[] = "AV_TS\\VTS_01_1.ASI";
    if (!reader.OpenFile(&zip, name, 0, 0))
        return false;
    for (int c = 1; c <= cells; ++c)
        if (!reader.AddCell(1, c, cellsPerChapter > 0 && (c - 1) % cellsPerChapter == 0))
            return false;
    return reader.Finalize(false);
}

bool ffmpegInstalled(benchmark::State& state)
{
    if (std::system("command -v ffmpeg >/dev/null 2>&1 && command -v ffprobe >/dev/null 2>&1") == 0)
        return true;
    state.SkipWithError("ffmpeg is not installed");
    return false;
}

void BM_FinaliseHeader(benchmark::State& state)
{
    CZIPFile zip;
    if (!zip.OpenFile(title().package.c_str())) {
        state.SkipWithError("package does not open");
        return;
    }
    for (auto _ : state) {
        auto reader = std::make_unique<CInfoFile>();
        if (!remux(zip, *reader)) {
            state.SkipWithError(reader->GetLastError());
            return;
        }
        state.PauseTiming();
        state.counters["samples"] = double(reader->GetParameters().muxElementCount);
        state.counters["header_MiB"] = double(reader->GetParameters().dataStart) / (1 << 20);
        state.counters["tables_MiB"] = tableBytes(reader->GetParameters()) / (1 << 20);
        reader.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FinaliseHeader)->Unit(benchmark::kMillisecond);

// A remuxed title ready to be read, or null after skipping the benchmark.
struct OpenTitle {
    CZIPFile zip;
    CInfoFile reader;
};

std::unique_ptr<OpenTitle> openTitle(benchmark::State& state)
{
    auto open = std::make_unique<OpenTitle>();
    if (!open->zip.OpenFile(title().package.c_str()) || !remux(open->zip, open->reader)) {
        state.SkipWithError("title does not remux");
        return nullptr;
    }
    return open;
}

void BM_FirstMiB(benchmark::State& state)
{
    const auto open = openTitle(state);
    if (!open)
        return;
    CInfoFile* reader = &open->reader;
    std::vector<unsigned char> buffer(1 << 20);
    for (auto _ : state)
        benchmark::DoNotOptimize(reader->Read(buffer.data(), 0, unsigned(buffer.size())));
}
BENCHMARK(BM_FirstMiB)->Unit(benchmark::kMillisecond);

void BM_SequentialVirtualFile(benchmark::State& state)
{
    const auto open = openTitle(state);
    if (!open)
        return;
    CInfoFile* reader = &open->reader;
    std::vector<unsigned char> buffer(kBlock);
    const unsigned length = reader->FileLen();
    for (auto _ : state)
        for (unsigned offset = 0; offset < length; offset += kBlock)
            benchmark::DoNotOptimize(reader->Read(buffer.data(), offset, kBlock));
    state.SetBytesProcessed(int64_t(state.iterations()) * length);
}
BENCHMARK(BM_SequentialVirtualFile)->Unit(benchmark::kMillisecond);

void BM_SequentialPlainFile(benchmark::State& state)
{
    std::vector<char> buffer(kBlock);
    int64_t bytes = 0;
    for (auto _ : state) {
        FILE* file = std::fopen(title().sampleFile.c_str(), "rb");
        size_t n = 0;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), file)) > 0)
            bytes += int64_t(n);
        std::fclose(file);
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_SequentialPlainFile)->Unit(benchmark::kMillisecond);

void BM_FfmpegCopyRemux(benchmark::State& state)
{
    if (!ffmpegInstalled(state))
        return;
    const GeneratedTitle& t = title();
    const std::string command = "ffmpeg -nostdin -y -v error -r 25 -i '" + t.videoStream + "' -i '" + t.audioStream
                                + "' -c copy '" + t.dir.file("ffmpeg.mp4") + "'";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("ffmpeg failed");
}
BENCHMARK(BM_FfmpegCopyRemux)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// --- a title shaped like a real DVD's ----------------------------------------

const int kMinuteFrames = 25 * 60;
const int kCellsPerChapter = 5;

int dvdTitleMinutes()
{
    const char* value = std::getenv("VORN_BENCH_DVD_MINUTES");
    const int minutes = value ? std::atoi(value) : 20;
    return minutes > 0 ? minutes : 20;
}

void run(const std::string& command)
{
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("failed: " + command);
}

struct DvdShapedTitle {
    VornTest::TempDir dir;
    int minutes = 0;
    std::string programStream; // one minute of the DVD's program stream
    std::string concatList;    // that minute for the title's length, for ffmpeg's concat demuxer
    std::string package;       // the same title as a package holds it
    size_t videoSamples = 0;
    size_t audioSamples = 0;
};

const DvdShapedTitle& dvdShapedTitle()
{
    static const std::unique_ptr<DvdShapedTitle> made = [] {
        auto t = std::make_unique<DvdShapedTitle>();
        t->minutes = dvdTitleMinutes();
        const std::string ffmpeg = "ffmpeg -nostdin -y -v error ";
        t->programStream = t->dir.file("minute.vob");
        run(ffmpeg + "-f lavfi -i testsrc2=size=720x576:rate=25 -f lavfi -i sine=frequency=440:sample_rate=48000 -t 60 "
            "-target pal-dvd -ac 2 '" + t->programStream + "'");
        // The package's streams, transcoded from the program stream.
        run(ffmpeg + "-i '" + t->programStream + "' -map 0:v -c:v libx264 -preset veryfast -profile:v main -bf 2 "
            "-g 12 -keyint_min 12 -sc_threshold 0 -x264opts aud=1 -pix_fmt yuv420p -b:v 2000k -f h264 '"
            + t->dir.file("video.h264") + "'");
        run(ffmpeg + "-i '" + t->programStream + "' -map 0:a -af asetpts=N/SR/TB -c:a aac -b:a 192k -ac 2 -ar 48000 -f adts '"
            + t->dir.file("audio.aac") + "'");
        run("ffprobe -v error -show_frames -select_streams v '" + t->dir.file("video.h264")
            + "' | sed -n 's/^coded_picture_number=//p' > '" + t->dir.file("video.order") + "'");

        std::string list;
        for (int minute = 0; minute < t->minutes; ++minute)
            list += "file '" + t->programStream + "'\n";
        t->concatList = t->dir.write("title.txt", list);

        const Mp4Test::FixtureStreams streams = Mp4Test::loadStreams(VornTest::readFile(t->dir.file("video.h264")),
            VornTest::readFile(t->dir.file("video.order")), VornTest::readFile(t->dir.file("audio.aac")));
        if (streams.video.size() != size_t(kMinuteFrames))
            throw std::runtime_error("the transcoded minute does not hold 1500 pictures");
        Mp4Test::TitleSpec layout = Mp4Test::fixtureTitleLayout(streams);
        layout.width = 720;
        layout.height = 576;
        layout.videoBitrate = 2000000;
        layout.audioBitrate = 192000;
        for (int minute = 0; minute < t->minutes; ++minute)
            layout.cells.push_back(
                Mp4Test::streamCell(streams, 1, minute + 1, 0, streams.video.size(), 0, streams.audio.size()));
        t->videoSamples = streams.video.size() * size_t(t->minutes);
        t->audioSamples = streams.audio.size() * size_t(t->minutes);
        Mp4Test::TitleSet set = Mp4Test::buildTitleSet(layout);
        layout.cells.clear();
        t->package = t->dir.write("title.zip", Mp4Test::zipStored({{"AV_TS/VTS_01_1.ASI", set.info},
                                                                   {"AV_TS/VTS_01_1.XVO", set.samples}}));
        return t;
    }();
    return *made;
}

// Opens the package, adds the title's cells, lays out its virtual MP4 and
// reads its first sample: the bytes read, 0 when any step fails.
unsigned firstMediaBytes(const DvdShapedTitle& t, std::vector<unsigned char>& buffer)
{
    CZIPFile zip;
    if (!zip.OpenFile(t.package.c_str()))
        return 0;
    CInfoFile reader;
    if (!remux(zip, reader, t.minutes, kCellsPerChapter))
        return 0;
    return reader.Read(buffer.data(), reader.GetParameters().dataStart, unsigned(buffer.size()));
}

void BM_DvdTitleFirstMediaByte(benchmark::State& state)
{
    if (!ffmpegInstalled(state))
        return;
    const DvdShapedTitle& t = dvdShapedTitle();
    std::vector<unsigned char> buffer(kBlock);
    for (auto _ : state)
        if (firstMediaBytes(t, buffer) != kBlock) {
            state.SkipWithError("the title does not remux");
            return;
        }
    state.counters["minutes"] = t.minutes;
    state.counters["video samples"] = double(t.videoSamples);
    state.counters["audio samples"] = double(t.audioSamples);
}
BENCHMARK(BM_DvdTitleFirstMediaByte)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reads ffmpeg's fragmented MP4 from the pipe up to the first byte of the
// first "mdat"; false when the stream ends before it.
bool readToFirstMediaByte(FILE* pipe)
{
    unsigned char header[8];
    while (std::fread(header, 1, sizeof header, pipe) == sizeof header) {
        const uint64_t size = (uint64_t(header[0]) << 24) | (uint64_t(header[1]) << 16) | (uint64_t(header[2]) << 8) | header[3];
        if (std::string(reinterpret_cast<const char*>(header + 4), 4) == "mdat")
            return std::fgetc(pipe) != EOF;
        if (size < sizeof header)
            return false; // a size this reader does not follow: never made by the fragmented muxer's top level
        for (uint64_t left = size - sizeof header; left > 0; --left)
            if (std::fgetc(pipe) == EOF)
                return false;
    }
    return false;
}

void BM_FfmpegFragmentedFirstMediaByte(benchmark::State& state)
{
    if (!ffmpegInstalled(state))
        return;
    const DvdShapedTitle& t = dvdShapedTitle();
    const std::string command = "ffmpeg -nostdin -v quiet -f concat -safe 0 -i '" + t.concatList
                                + "' -c copy -movflags frag_keyframe+empty_moov+delay_moov -f mp4 pipe:1";
    for (auto _ : state) {
        FILE* pipe = popen(command.c_str(), "r");
        const bool found = pipe && readToFirstMediaByte(pipe);
        state.PauseTiming();
        if (pipe)
            pclose(pipe); // ffmpeg ends on the closed pipe
        state.ResumeTiming();
        if (!found) {
            state.SkipWithError("ffmpeg gave no media");
            return;
        }
    }
}
BENCHMARK(BM_FfmpegFragmentedFirstMediaByte)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FfmpegFaststartRemux(benchmark::State& state)
{
    if (!ffmpegInstalled(state))
        return;
    const DvdShapedTitle& t = dvdShapedTitle();
    const std::string command = "ffmpeg -nostdin -y -v error -f concat -safe 0 -i '" + t.concatList
                                + "' -c copy -movflags +faststart '" + t.dir.file("title.mp4") + "'";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
}
BENCHMARK(BM_FfmpegFaststartRemux)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    VornBench::TimeKeepingReporter reporter;
    if (!VornBench::runBenchmarks(argc, argv, reporter))
        return 1;

    const auto ours = reporter.times.find("BM_DvdTitleFirstMediaByte");
    if (ours != reporter.times.end()) {
        std::printf("\nDVD-shaped title of %d minutes, time to the first media byte (layout included):\n",
                    dvdTitleMinutes());
        std::printf("  %-44s %10.1f ms\n", "ours, virtual MP4 from the package", ours->second);
        for (const auto& [name, label] : {std::pair<const char*, const char*>{"BM_FfmpegFragmentedFirstMediaByte",
                                                                          "ffmpeg -c copy, fragmented MP4 to a pipe"},
                                          {"BM_FfmpegFaststartRemux", "ffmpeg -c copy, MP4 file with +faststart"}}) {
            const auto anchor = reporter.times.find(name);
            if (anchor != reporter.times.end())
                std::printf("  %-44s %10.1f ms   ours / anchor %.3f\n", label, anchor->second,
                            ours->second / anchor->second);
        }
    }
    benchmark::Shutdown();
    return 0;
}
