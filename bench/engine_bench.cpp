// SPDX-License-Identifier: Apache-2.0
// The engine's own cost per sheet: RunPrintJob over 1,000 five-sheet drawings against the
// in-memory host, which answers every call at once and records nothing.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/print_run.h"
#include "support/fake_host.h"
#include "support/recording_run_services.h"

namespace {

using namespace quillset;

void BM_RunPrintJob(benchmark::State& state)
{
    constexpr int kFiles = 1000;
    constexpr int kSheetsPerFile = 5;
    auto host = std::make_shared<fakes::FakeHost>();
    host->logCalls = false;
    fakes::VectorPrintList list;
    for (int i = 0; i < kFiles; ++i) {
        const std::string path = "/drawings/drawing" + std::to_string(i) + ".orvdrw";
        fakes::FakeDocumentSpec spec;
        for (int s = 0; s < kSheetsPerFile; ++s) {
            spec.sheets.push_back({"Sheet" + std::to_string(s + 1), s});
        }
        spec.currentSheet = 2;
        host->files[path] = spec;
        list.entries.push_back(path);
    }
    fakes::NullProgress progress;
    fakes::FixedCategorySettings settings;
    settings.printers = {"Plotter", "", "Plotter", "", "Plotter", "Office"};
    fakes::RecordingMessages messages;

    for (auto _ : state) {
        // The factory lambda returns the same host every time, so each run sees the 1,000 files
        // set up above. Each iteration is one whole job over all of them.
        RunPrintJob({list, progress, settings, messages, [&] { return host; }});
    }
    // The counter is iterations × 1,000 × 5 sheets. As a rate it is divided by the elapsed time,
    // then inverted, giving seconds per sheet. For example, 2 iterations (10,000 sheets) in 0.5 s
    // give 20,000 sheets/s, reported as 50 µs per sheet.
    state.counters["sheet"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kFiles * kSheetsPerFile,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RunPrintJob)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
