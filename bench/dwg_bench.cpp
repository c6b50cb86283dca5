// SPDX-License-Identifier: Apache-2.0
// A DWG page beside the same drawing's DXF page: `quillset --print` of a 1 MB DWG sample as a
// reprint that finds its conversion kept, beside the CAD program's own DXF of that drawing; what
// a first print adds (the conversion, the host's converter process kept from the print before,
// as in a batch); and the converter alone, a node started for the one drawing; the last two in
// seconds per MB of DWG too. Run it on a session bus from a build that has the programs beside it:
//   ./scripts/with-test-services.sh build/bench/bin/dwg_bench
// The host is started by the first run, with this program's cache folder, and serves the rest.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "quillset_print.h"
#include "ratio_reporter.h"

namespace {

const QString kSamples = QStringLiteral(QUILLSET_SOURCE_DIR "/tests/corpus");
const QString kDwg = kSamples + QStringLiteral("/dwg/acadsharp/sample_AC1027.dwg");
const QString kCadProgramsDxf = kSamples + QStringLiteral("/dxf/acadsharp/sample_AC1027_ascii.dxf");

// The host's conversions, in a cache folder of this run.
const QTemporaryDir& cacheHome()
{
    static const QTemporaryDir folder;
    return folder;
}

// The conversions go; the folder stays, as a user's cache folder does (one made again is a
// folder the renderers must be started afresh for).
void emptyCache()
{
    QDir cache(cacheHome().filePath(QStringLiteral("orvanta-host/dwg")));
    for (const QString& name : cache.entryList({QStringLiteral("*.dxf")}, QDir::Files)) {
        cache.remove(name);
    }
}

// Prints the file with `quillset --print` on the host's PDF Set printer into out; false with the
// reason when the run failed, the benchmark then skipped with it.
bool print(benchmark::State& state, const QString& file, const QTemporaryDir& out)
{
    QString why;
    if (!quillset::bench::printWithQuillset({file}, QStringLiteral("PDF Set"), out.path(), &why)) {
        state.SkipWithError(why.toUtf8().constData());
        return false;
    }
    return true;
}

// The time of an iteration as seconds per MB of the DWG sample.
void perMegabyte(benchmark::State& state)
{
    const double megabytes = double(QFileInfo(kDwg).size()) / (1 << 20);
    state.counters["s_per_MB"] =
        benchmark::Counter(double(state.iterations()) * megabytes,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void printEachTime(benchmark::State& state, const QString& file)
{
    QTemporaryDir out;
    // The host is started, and the drawing's conversion kept, before the clock runs.
    if (!print(state, file, out)) {
        return;
    }
    for (auto _ : state) {
        if (!print(state, file, out)) {
            return;
        }
    }
}

// What a first print adds to a reprint: the conversion, with the host's converter process
// kept from the print before, as in a batch; in seconds per MB of DWG too.
void BM_DwgConversionInABatch(benchmark::State& state)
{
    QTemporaryDir out;
    if (!print(state, kDwg, out)) {
        return;
    }
    for (auto _ : state) {
        emptyCache();
        QElapsedTimer clock;
        clock.start();
        const bool converted = print(state, kDwg, out);
        const qint64 convertedNs = clock.nsecsElapsed();
        clock.start();
        const bool kept = converted && print(state, kDwg, out);
        const qint64 keptNs = clock.nsecsElapsed();
        if (!kept) {
            return;
        }
        state.SetIterationTime(double(convertedNs - keptNs) / 1e9);
    }
    perMegabyte(state);
}
BENCHMARK(BM_DwgConversionInABatch)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_PrintDwgKept(benchmark::State& state)
{
    printEachTime(state, kDwg);
}
BENCHMARK(BM_PrintDwgKept)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The baseline: the CAD program's own DXF of the same drawing.
void BM_PrintCadProgramsDxf(benchmark::State& state)
{
    printEachTime(state, kCadProgramsDxf);
}
BENCHMARK(BM_PrintCadProgramsDxf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The converter alone, as the host runs it, its DXF thrown away.
void BM_ConvertDwg(benchmark::State& state)
{
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    const QString converter = QStringLiteral(QUILLSET_SOURCE_DIR "/host/dwg/orvanta-dwg.mjs");
    for (auto _ : state) {
        QProcess run;
        run.setStandardOutputFile(QProcess::nullDevice());
        run.setStandardInputFile(kDwg);
        run.start(node, {"--liftoff-only", converter, "-"});
        if (!run.waitForFinished(120000) || run.exitCode() != 0) {
            state.SkipWithError(run.readAllStandardError().constData());
            return;
        }
    }
    perMegabyte(state);
}
BENCHMARK(BM_ConvertDwg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cacheHome().path()));
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // A reprint costs what the DXF costs. The conversion's goal, 0.5 s for each MB of DWG, is
    // read off BM_DwgConversionInABatch's s_per_MB.
    RatioReporter reporter({{"BM_PrintDwgKept", "BM_PrintCadProgramsDxf", 1.2}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
