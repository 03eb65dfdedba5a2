#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace VornBench {

// Console output as usual; keeps the real time of every run (in the
// benchmark's unit; the median with --benchmark_repetitions) by function
// name and arguments ("byTitle/20000"), so that main can print figures side
// by side.
class TimeKeepingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // With repetitions the median, reported after them, is kept.
        for (const Run& run : runs)
            if (!run.error_occurred
                && (run.run_type == Run::RT_Iteration || (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")))
                times[run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args)] = run.GetAdjustedRealTime();
    }

    std::map<std::string, double> times;
};

// Runs the benchmarks the command line selects through the reporter; false
// when the command line holds arguments the library does not know.
inline bool runBenchmarks(int& argc, char** argv, TimeKeepingReporter& reporter)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return false;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return true;
}

} // namespace VornBench
