// The virtual MP4 of a generated 2-hour DVD title (the H.264 and AAC test
// fixtures repeated: 180,000 video and about 340,000 audio samples in 120
// cells): time to finalise the header and the memory its tables take, time to
// the first MiB, sequential reads in the playback server's 16 KiB blocks
// beside plain reads of the sample file, and ffmpeg's "-c copy" remux of the
// same elementary streams for comparison.
#include "DvdPackage.h"

#include "dvd/InfoFile.h"
#include "dvd/ZIPFile.h"

#include "support/TempDir.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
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

bool remux(CZIPFile& zip, CInfoFile& reader)
{
    char name[] = "AV_TS\\VTS_01_1.ASI";
    if (!reader.OpenFile(&zip, name, 0, 0))
        return false;
    for (int c = 1; c <= kCells; ++c)
        if (!reader.AddCell(1, c, false))
            return false;
    return reader.Finalize(false);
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
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) {
        state.SkipWithError("ffmpeg is not installed");
        return;
    }
    const GeneratedTitle& t = title();
    const std::string command = "ffmpeg -nostdin -y -v error -r 25 -i '" + t.videoStream + "' -i '" + t.audioStream
                                + "' -c copy '" + t.dir.file("ffmpeg.mp4") + "'";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("ffmpeg failed");
}
BENCHMARK(BM_FfmpegCopyRemux)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace

BENCHMARK_MAIN();
