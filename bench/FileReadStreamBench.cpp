// Reading a file through Zida::FileReadStream against plain read/pread:
// a sequential pass over a 256 MiB file and 10,000 random 4 KiB reads.
// Prints the throughput ratio stream / plain for both at the end.

#include "files/FileReadStream.h"
#include "support/TimeKeepingReporter.h"

#include <benchmark/benchmark.h>

#include <Poco/File.h>
#include <Poco/Path.h>
#include <Poco/TemporaryFile.h>

#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// 256 << 20 is 268,435,456 bytes, a whole multiple of the 1 MiB write block and of the 64 KiB read
// chunk: the file is written as 256 blocks and read back as 4,096 full chunks. Keep it a multiple
// of 1 MiB, because the writer stops on block boundaries and checkTotal compares exact byte
// counts.
constexpr std::int64_t fileSize = std::int64_t(256) << 20;
constexpr std::size_t sequentialChunk = 64 * 1024;
constexpr std::size_t randomReadSize = 4096;
constexpr int randomReadCount = 10000;

// A folder of its own below the temporary folder holding the test file;
// removed with the file at the end.
class BenchFile {
public:
    // tempName only returns a name, so the folder has to be created before the file in it can be
    // opened. The whole file is written here, outside the timed loops.
    BenchFile()
        : folder(Poco::TemporaryFile::tempName())
    {
        Poco::File(folder).createDirectories();
        path = Poco::Path(folder, "data.bin").toString();
        std::ofstream out(path, std::ios::binary);
        std::vector<char> block(1 << 20);
        std::mt19937 random(42);
        for (char& c : block)
            c = static_cast<char>(random());
        // written >> 20 is the number of the block, 0 to 255, so the blocks differ in their first
        // byte while the other bytes repeat.
        for (std::int64_t written = 0; written < fileSize; written += std::int64_t(block.size())) {
            block[0] = static_cast<char>(written >> 20);
            out.write(block.data(), std::streamsize(block.size()));
        }
        // A failed write leaves the stream in a failed state, so this one check after the flush
        // also covers the writes in the loop.
        if (!out.flush())
            throw std::runtime_error("cannot write " + path);
    }
    ~BenchFile() { Poco::File(folder).remove(true); }

    std::string folder;
    std::string path;
};

std::vector<std::int64_t> randomOffsets()
{
    // The fixed seed repeats the offsets from run to run, and main hands the same list to both
    // random benchmarks, so they read the same places in the same order.
    std::mt19937_64 random(7);
    // Both bounds are inclusive. The highest offset is 268,435,456 - 4,096 = 268,431,360, where a
    // read ends exactly at the end of the file. A read past the end would come back short and set
    // the stream's failbit, which would spoil the reads after it.
    std::uniform_int_distribution<std::int64_t> position(0, fileSize - std::int64_t(randomReadSize));
    std::vector<std::int64_t> offsets(randomReadCount);
    for (auto& offset : offsets)
        offset = position(random);
    return offsets;
}

// The benchmarks reset total in each iteration, so what arrives here is the byte count of the last
// one. The bytes processed are worked out from the expected size, for the random passes 4,096 *
// 10,000 = 40,960,000 an iteration.
void checkTotal(benchmark::State& state, std::int64_t total, std::int64_t expected)
{
    if (total != expected)
        state.SkipWithError("short read");
    state.SetBytesProcessed(state.iterations() * expected);
}

void sequentialStream(benchmark::State& state, const std::string& path)
{
    std::vector<char> chunk(sequentialChunk);
    std::int64_t total = 0;
    for (auto _ : state) {
        Zida::FileReadStream stream(path, std::ios::in | std::ios::binary);
        total = 0;
        // A short last chunk makes read fail although bytes arrived, so gcount decides whether the
        // loop goes on. Here the 4,097th read finds nothing, gcount is 0 and the loop ends.
        while (stream.read(chunk.data(), std::streamsize(chunk.size())) || stream.gcount() > 0)
            total += stream.gcount();
        benchmark::DoNotOptimize(chunk.data());
    }
    checkTotal(state, total, fileSize);
}

void sequentialPlain(benchmark::State& state, const std::string& path)
{
    std::vector<char> chunk(sequentialChunk);
    std::int64_t total = 0;
    for (auto _ : state) {
        // Opening and closing lie inside the timed loop, as the stream's construction and
        // destruction do on the other side.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        total = 0;
        ssize_t n;
        while ((n = ::read(fd, chunk.data(), chunk.size())) > 0)
            total += n;
        ::close(fd);
        benchmark::DoNotOptimize(chunk.data());
    }
    checkTotal(state, total, fileSize);
}

void randomStream(benchmark::State& state, const std::string& path, const std::vector<std::int64_t>& offsets)
{
    std::vector<char> chunk(randomReadSize);
    std::int64_t total = 0;
    for (auto _ : state) {
        Zida::FileReadStream stream(path, std::ios::in | std::ios::binary);
        total = 0;
        for (std::int64_t offset : offsets) {
            stream.seekg(offset);
            stream.read(chunk.data(), std::streamsize(chunk.size()));
            total += stream.gcount();
        }
        benchmark::DoNotOptimize(chunk.data());
    }
    checkTotal(state, total, std::int64_t(randomReadSize) * randomReadCount);
}

void randomPlain(benchmark::State& state, const std::string& path, const std::vector<std::int64_t>& offsets)
{
    std::vector<char> chunk(randomReadSize);
    std::int64_t total = 0;
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        total = 0;
        for (std::int64_t offset : offsets)
            total += ::pread(fd, chunk.data(), chunk.size(), offset);
        ::close(fd);
        benchmark::DoNotOptimize(chunk.data());
    }
    checkTotal(state, total, std::int64_t(randomReadSize) * randomReadCount);
}

// Same bytes on both sides, so the throughput ratio is the inverse time ratio.
void printRatio(const VornBench::TimeKeepingReporter& reporter, const char* label, const std::string& stream,
                const std::string& plain)
{
    // A ratio appears only when the reporter holds both times. With 20 ms for plain and 25 ms for
    // the stream it is 20 / 25 = 0.800, so below 1 the stream is slower.
    const auto s = reporter.times.find(stream);
    const auto p = reporter.times.find(plain);
    if (s != reporter.times.end() && p != reporter.times.end())
        std::printf("%s ratio (stream throughput / plain throughput): %.3f\n", label, p->second / s->second);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    // Created after the argument check, so a mistyped option doesn't cost writing 256 MiB. The
    // object has to live until the benchmarks have run, since its destructor deletes the file they
    // open.
    const BenchFile file;
    const std::vector<std::int64_t> offsets = randomOffsets();

    benchmark::RegisterBenchmark("SequentialPlain", sequentialPlain, file.path)
        ->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("SequentialStream", sequentialStream, file.path)
        ->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("RandomPlain", randomPlain, file.path, offsets)
        ->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("RandomStream", randomStream, file.path, offsets)
        ->Unit(benchmark::kMillisecond)->UseRealTime();

    VornBench::TimeKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatio(reporter, "sequential", "SequentialStream", "SequentialPlain");
    printRatio(reporter, "random 4 KiB", "RandomStream", "RandomPlain");
    benchmark::Shutdown();
    return 0;
}
