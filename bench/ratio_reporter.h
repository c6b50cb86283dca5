// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

// The console report followed by the ratios between benchmarks of the same run, so that a
// figure is read against its baseline measured minutes apart on the same machine.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    struct Ratio {
        std::string measured;
        std::string baseline;
        double goal;  // the ratio the measured figure should stay under
    };

    explicit RatioReporter(std::vector<Ratio> ratios) : ratios_(std::move(ratios)) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                const std::string name = run.benchmark_name();
                realTimes_[name.substr(0, name.find('/'))] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const Ratio& ratio : ratios_) {
            const auto measured = realTimes_.find(ratio.measured);
            const auto baseline = realTimes_.find(ratio.baseline);
            if (measured == realTimes_.end() || baseline == realTimes_.end()) {
                continue;
            }
            const double value = measured->second / baseline->second;
            std::printf("ratio %s / %s = %.2fx (goal at most %.2fx)%s\n", ratio.measured.c_str(),
                        ratio.baseline.c_str(), value, ratio.goal,
                        value <= ratio.goal ? "" : "  OVER");
        }
    }

private:
    std::vector<Ratio> ratios_;
    std::map<std::string, double> realTimes_;
};
