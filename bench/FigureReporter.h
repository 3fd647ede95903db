#pragma once
// A console reporter that also keeps each benchmark's processor and wall time per iteration, so a program
// can print the ratios it is judged by after the table. With --benchmark_repetitions the median
// stands for the benchmark.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace velmo::bench {

class FigureReporter : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty())
                name += "/" + run.run_name.args;
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            Figure& figure = figures[name];
            if (median || (run.run_type == Run::RT_Iteration && !figure.fromMedian))
                figure = Figure{run.GetAdjustedCPUTime(), run.GetAdjustedRealTime(), median};
        }
    }

    // The processor or wall time per iteration of the benchmark ("BM_Name", or "BM_Name/arg"
    // for one with arguments), in the benchmark's unit; 0 when it did not run.
    double cpu(const std::string& benchmark) const { return find(benchmark).cpu; }
    double real(const std::string& benchmark) const { return find(benchmark).real; }

private:
    struct Figure {
        double cpu = 0;
        double real = 0;
        bool fromMedian = false;
    };
    const Figure& find(const std::string& benchmark) const {
        static const Figure none;
        auto it = figures.find(benchmark);
        return it == figures.end() ? none : it->second;
    }
    std::map<std::string, Figure> figures;
};

}  // namespace velmo::bench
