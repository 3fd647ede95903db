#pragma once
// A console reporter that also keeps each benchmark's processor time per iteration, so a program
// can print the ratios it is judged by after the table. With --benchmark_repetitions the median
// stands for the benchmark.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace velmo::bench {

class FigureReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const std::string& name = run.run_name.function_name;
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (median || (run.run_type == Run::RT_Iteration && !fromMedian[name])) {
                cpuTime[name] = run.GetAdjustedCPUTime();
                fromMedian[name] = median;
            }
        }
    }

    // The processor time per iteration of the benchmark function, in the benchmark's unit; 0 when
    // it did not run.
    double cpu(const std::string& function) const {
        auto it = cpuTime.find(function);
        return it == cpuTime.end() ? 0 : it->second;
    }

private:
    std::map<std::string, double> cpuTime;
    std::map<std::string, bool> fromMedian;
};

}  // namespace velmo::bench
