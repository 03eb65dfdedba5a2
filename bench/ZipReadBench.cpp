// Reading every entry of a 1 GiB stored archive and of a deflated archive
// of 1 GiB content through Zida::ZipArchiveFileInputStream, checking each
// entry's CRC-32 with zlib as unzip does, beside "unzip -p" on the same
// files. Prints the time ratios at the end
// (above 1: faster than unzip).

#include "files/FileReadStream.h"
#include "files/ZipArchive.h"
#include "files/ZipArchiveFileInputStream.h"
#include "files/ZipCreator.h"
#include "support/TimeKeepingReporter.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <Poco/File.h>
#include <Poco/Path.h>
#include <Poco/TemporaryFile.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Both archives hold the same amount of content, entryCount * entrySize = 1,073,741,824 bytes. The
// readers use that product for their throughput, and the stream reader also checks its byte count
// against it, so the content made for an entry must be exactly entrySize long.
constexpr std::size_t entryCount = 16;
constexpr std::size_t entrySize = std::size_t(64) << 20; // 16 x 64 MiB = 1 GiB
constexpr std::size_t readChunk = 64 * 1024;

// Content of one entry: random bytes for the stored archive; for the
// deflated one, text with enough repetition to compress about 3:1.
std::string entryContent(std::size_t index, bool compressible)
{
    // Seeding with the index gives each entry its own content, the same in every run, so timings
    // of different runs compare like with like.
    std::mt19937 random(static_cast<unsigned>(index));
    std::string block(1 << 20, '\0');
    if (compressible) {
        static const char* words[] = {"chapter ", "video ", "audio ", "frame ", "index ", "title ", "menu ", "track "};
        std::size_t at = 0;
        while (at < block.size()) {
            const std::string word = words[random() % 8] + std::to_string(random() % 1000) + " ";
            // Replaces and inserts the same number of bytes, so the block keeps its size. With 5
            // bytes left and a word of 10, both lengths are cut to 5, and at then moves past the
            // end, which stops the loop.
            block.replace(at, std::min(word.size(), block.size() - at), word, 0, block.size() - at);
            at += word.size();
        }
    } else {
        for (char& c : block)
            c = static_cast<char>(random());
    }
    std::string content;
    content.reserve(entrySize);
    // The 1 MiB block goes in 64 times, hitting entrySize exactly. Deflate looks back only 32 KiB,
    // so these repeats do not add to the compression.
    while (content.size() < entrySize)
        content += block;
    return content;
}

class BenchArchives {
public:
    BenchArchives()
        : folder(Poco::TemporaryFile::tempName())
    {
        Poco::File(folder).createDirectories();
        stored = write("stored.zip", Zida::ZipArchiveFile::COMPRESSION_STORED);
        deflated = write("deflated.zip", Zida::ZipArchiveFile::COMPRESSION_DEFLATED);
    }
    ~BenchArchives() { Poco::File(folder).remove(true); }

    std::string folder;
    std::string stored;
    std::string deflated;

private:
    std::string write(const std::string& name, Zida::ZipArchiveFile::CompressionMethod method)
    {
        const std::string path = Poco::Path(folder, name).toString();
        std::ofstream out(path, std::ios::binary);
        {
            // The inner scope destroys the creator before the flush below, so anything it still
            // writes on its way out is covered by that check.
            Zida::ZipCreator zip(out, true);
            for (std::size_t i = 0; i < entryCount; ++i) {
                const std::string content = entryContent(i, method == Zida::ZipArchiveFile::COMPRESSION_DEFLATED);
                zip.addEntry("entry" + std::to_string(i) + ".bin", content.size(), method);
                zip.write(content.data(), std::streamsize(content.size()));
            }
        }
        // Stream errors stick, so this one test also catches a write that failed earlier, such as
        // on a full disk.
        if (!out.flush())
            throw std::runtime_error("cannot write " + path);
        return path;
    }
};

void readWithStream(benchmark::State& state, const std::string& path)
{
    std::vector<char> chunk(readChunk);
    std::uint64_t total = 0;
    for (auto _ : state) {
        // Opened anew in each iteration, so opening the archive is timed here as it is in every
        // unzip run.
        Zida::FileReadStream in(path);
        Zida::ZipArchive archive(in);
        // Starts over in each iteration, so the check after the loop compares the last pass alone
        // with the expected 1 GiB.
        total = 0;
        for (const Zida::ZipArchiveFile& file : archive.files) {
            Zida::ZipArchiveFileInputStream entry(in, file);
            // Every entry's CRC-32 is checked, as unzip checks it.
            uLong crc = crc32(0, nullptr, 0);
            // A read that comes up short fails but still leaves a count; the second condition lets
            // that last partial chunk into the CRC and the total.
            while (entry.read(chunk.data(), std::streamsize(chunk.size())) || entry.gcount() > 0) {
                crc = crc32(crc, reinterpret_cast<const Bytef*>(chunk.data()), uInt(entry.gcount()));
                total += std::uint64_t(entry.gcount());
            }
            if (crc != file.crc32)
                state.SkipWithError("CRC mismatch");
        }
        benchmark::DoNotOptimize(chunk.data());
    }
    if (total != entryCount * entrySize)
        state.SkipWithError("short read");
    // Counts uncompressed bytes for both archives, 3 GiB over three iterations.
    state.SetBytesProcessed(std::int64_t(state.iterations() * entryCount * entrySize));
}

void readWithUnzip(benchmark::State& state, const std::string& path)
{
    const std::string command = "unzip -p '" + path + "' > /dev/null";
    // The time includes starting the shell and unzip. unzip also exits non-zero on a CRC error, so
    // corrupt data is reported here too.
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("unzip -p failed");
    state.SetBytesProcessed(std::int64_t(state.iterations() * entryCount * entrySize));
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    const BenchArchives archives;
    for (const auto& kind : {std::make_pair(std::string("Stored"), archives.stored),
                             std::make_pair(std::string("Deflated"), archives.deflated)}) {
        // Wall time is needed because unzip works in a child process, whose CPU time this
        // process's own clock would miss.
        benchmark::RegisterBenchmark((kind.first + "Unzip").c_str(), readWithUnzip, kind.second)
            ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
        benchmark::RegisterBenchmark((kind.first + "Stream").c_str(), readWithStream, kind.second)
            ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
    }

    VornBench::TimeKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* kind : {"Stored", "Deflated"}) {
        const auto unzip = reporter.times.find(std::string(kind) + "Unzip");
        const auto stream = reporter.times.find(std::string(kind) + "Stream");
        // Prints no ratio unless both readers of a kind ran, for instance when a filter left one
        // out. Times of 6000 for unzip and 4000 for the stream give 1.500.
        if (unzip != reporter.times.end() && stream != reporter.times.end())
            std::printf("%s: unzip -p time / stream time = %.3f\n", kind, unzip->second / stream->second);
    }
    benchmark::Shutdown();
    return 0;
}
