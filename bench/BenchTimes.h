// For a benchmark main that prints ratios after the run: runs the benchmarks chosen on the
// command line with the console reporter, and keeps each one's real and CPU time per
// iteration by name.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class BenchTimes final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            realTimes[r.benchmark_name()] = r.GetAdjustedRealTime();
            cpuTimes[r.benchmark_name()] = r.GetAdjustedCPUTime();
        }
    }

    // benchmark::Initialize, the run, benchmark::Shutdown.
    void run(int& argc, char** argv)
    {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks(this);
        benchmark::Shutdown();
    }

    std::map<std::string, double> realTimes;
    std::map<std::string, double> cpuTimes;
};
