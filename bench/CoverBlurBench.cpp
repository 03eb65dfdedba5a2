// The audio metadata panel's blurred cover background (goal: under 100 ms
// for a cover of the size the panel asks for), beside blurring the whole
// cover with the toolkit's own blur and beside ImageMagick's `convert -blur`
// on the same picture (its process and file time included, as a user would
// run it). The figures are printed side by side at the end.
#include "Components/CoverBackground.h"

#include "support/TimeKeepingReporter.h"

#include <benchmark/benchmark.h>

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const std::vector<int64_t> sides{600, 1200};

// A cover with detail everywhere, so that no blur can take a short cut.
wxImage makeCover(int side)
{
    wxImage cover(side, side);
    unsigned char* rgb = cover.GetData();
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x, rgb += 3) {
            rgb[0] = static_cast<unsigned char>(x * 7 + y);
            rgb[1] = static_cast<unsigned char>((x ^ y) * 3);
            rgb[2] = static_cast<unsigned char>(y * 5);
        }
    return cover;
}

void coverBackground(benchmark::State& state)
{
    const wxImage cover = makeCover(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(CoverBackground::Blurred(cover));
}
BENCHMARK(coverBackground)->ArgsProduct({sides})->Unit(benchmark::kMillisecond);

void wholeCoverBlur(benchmark::State& state)
{
    const wxImage cover = makeCover(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(cover.Blur(cover.GetWidth() / 4));
}
BENCHMARK(wholeCoverBlur)->ArgsProduct({sides})->Unit(benchmark::kMillisecond)->Iterations(3);

// ImageMagick's blur of the same radius (sigma half the radius), median of
// three runs; negative when convert is missing.
double convertMilliseconds(int side)
{
    const wxString input = wxFileName::CreateTempFileName("cover") + ".png";
    const wxString output = wxFileName::CreateTempFileName("blurred") + ".png";
    makeCover(side).SaveFile(input, wxBITMAP_TYPE_PNG);
    const std::string command = "convert '" + input.ToStdString() + "' -blur 0x" + std::to_string(side / 8) + " '" +
                                output.ToStdString() + "' 2>/dev/null";
    std::vector<double> runs;
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0)
            return -1;
        runs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    wxRemoveFile(input);
    wxRemoveFile(output);
    std::sort(runs.begin(), runs.end());
    return runs[1];
}

} // namespace

int main(int argc, char** argv)
{
    wxInitializer toolkit;
    wxInitAllImageHandlers();
    VornBench::TimeKeepingReporter reporter;
    if (!VornBench::runBenchmarks(argc, argv, reporter))
        return 1;

    std::printf("\n%7s %12s %14s %12s\n", "side", "ours ms", "whole blur ms", "convert ms");
    for (const int64_t side : sides) {
        const auto ours = reporter.times.find("coverBackground/" + std::to_string(side));
        const auto whole = reporter.times.find("wholeCoverBlur/" + std::to_string(side));
        if (ours == reporter.times.end())
            continue;
        const double convert = convertMilliseconds(static_cast<int>(side));
        std::printf("%7lld %12.2f %14.2f %12.2f\n", static_cast<long long>(side), ours->second,
                    whole == reporter.times.end() ? -1.0 : whole->second, convert);
    }
    std::printf("goal: ours under 100 ms; convert -1 means ImageMagick is missing\n");
    benchmark::Shutdown();
    return 0;
}
