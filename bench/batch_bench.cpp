// SPDX-License-Identifier: Apache-2.0
// A batch of 72 small DXF drawings, as an office prints them: `quillset --print` over the folder,
// client, bus and host together, beside LibreCAD's console converter over the same files in one
// process (`librecad dxf2pdf -a`, a fitted PDF a file, when scripts/install-deps.sh peers has
// installed it). Run it on a session bus, pinned to one core, from a build that has the programs
// beside it:
//   ./scripts/with-test-services.sh taskset -c 1 build/bench/bin/batch_bench
// The drawings are generated: from 30 to 8,000 entities each (lines, circles, arcs, polylines
// and texts on a few layers), about 2 KB to 560 KB. A second figure is what one small drawing
// (the batch's smallest) costs within a run, and a third the same batch printing made of 72 of
// LibreCAD's own library drawings, where librecad-data is installed, and that batch again with
// everything started by the run, one drawing at a time and two at once; last six heavy drawings
// one and two at a time (unpinned: the second figure needs the second core).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>

#include "librecad_peer.h"
#include "quillset_print.h"
#include "ratio_reporter.h"

namespace {

using quillset::bench::runLibreCadConverter;

constexpr int kFiles = 72;
constexpr double kFewest = 30, kMost = 8000;

QByteArray pair(int code, const QByteArray& value)
{
    return QByteArray::number(code) + '\n' + value + '\n';
}

QByteArray number(double value)
{
    return QByteArray::number(value, 'f', 3);
}

// One drawing of this many entities in model space, in millimetres.
QByteArray drawing(int entities)
{
    QByteArray out;
    out += pair(0, "SECTION") + pair(2, "HEADER") + pair(9, "$ACADVER") + pair(1, "AC1015") +
           pair(9, "$INSUNITS") + pair(70, "4") + pair(9, "$MEASUREMENT") + pair(70, "1") +
           pair(0, "ENDSEC");
    out += pair(0, "SECTION") + pair(2, "TABLES") + pair(0, "TABLE") + pair(2, "LAYER") +
           pair(70, "3");
    for (const char* layer : {"WALLS", "NOTES", "GRID"}) {
        out += pair(0, "LAYER") + pair(2, layer) + pair(70, "0") + pair(62, "7") +
               pair(6, "CONTINUOUS");
    }
    out += pair(0, "ENDTAB") + pair(0, "ENDSEC");
    out += pair(0, "SECTION") + pair(2, "ENTITIES");
    const int columns = std::max(1, static_cast<int>(std::sqrt(entities)));
    for (int i = 0; i < entities; ++i) {
        const double x = (i % columns) * 10.0, y = (i / columns) * 10.0;
        switch (i % 5) {
            case 0:
                out += pair(0, "LINE") + pair(8, "WALLS") + pair(10, number(x)) +
                       pair(20, number(y)) + pair(30, "0") + pair(11, number(x + 8)) +
                       pair(21, number(y + 6)) + pair(31, "0");
                break;
            case 1:
                out += pair(0, "CIRCLE") + pair(8, "GRID") + pair(10, number(x + 4)) +
                       pair(20, number(y + 4)) + pair(30, "0") + pair(40, "3");
                break;
            case 2:
                out += pair(0, "ARC") + pair(8, "WALLS") + pair(10, number(x + 4)) +
                       pair(20, number(y + 4)) + pair(30, "0") + pair(40, "4") + pair(50, "30") +
                       pair(51, "240");
                break;
            case 3:
                out += pair(0, "LWPOLYLINE") + pair(8, "WALLS") + pair(90, "4") + pair(70, "1") +
                       pair(10, number(x + 1)) + pair(20, number(y + 1)) + pair(10, number(x + 9)) +
                       pair(20, number(y + 1)) + pair(10, number(x + 9)) + pair(20, number(y + 9)) +
                       pair(10, number(x + 1)) + pair(20, number(y + 9));
                break;
            default:
                out += pair(0, "TEXT") + pair(8, "NOTES") + pair(10, number(x + 1)) +
                       pair(20, number(y + 2)) + pair(30, "0") + pair(40, "2") +
                       pair(1, "R" + QByteArray::number(i));
                break;
        }
    }
    out += pair(0, "ENDSEC") + pair(0, "EOF");
    return out;
}

// The batch's folder, written once.
const QTemporaryDir& batch()
{
    static const QTemporaryDir folder = [] {
        QTemporaryDir made;
        const double step = std::pow(kMost / kFewest, 1.0 / (kFiles - 1));
        for (int i = 0; i < kFiles; ++i) {
            QFile file(made.filePath(QStringLiteral("drawing-%1.dxf").arg(i, 2, 10, QChar('0'))));
            file.open(QIODevice::WriteOnly);
            file.write(drawing(static_cast<int>(kFewest * std::pow(step, i))));
        }
        return made;
    }();
    return folder;
}

// One smallest drawing of the batch, 72 times under names of their own.
const QTemporaryDir& smallBatch()
{
    static const QTemporaryDir folder = [] {
        QTemporaryDir made;
        const QByteArray small = drawing(static_cast<int>(kFewest));
        for (int i = 0; i < kFiles; ++i) {
            QFile file(made.filePath(QStringLiteral("small-%1.dxf").arg(i, 2, 10, QChar('0'))));
            file.open(QIODevice::WriteOnly);
            file.write(small);
        }
        return made;
    }();
    return folder;
}

// Six heavy drawings of 60,000 entities each (about 4 MB), where the drawing, not the run,
// is the cost: what a second run at once gains.
const QTemporaryDir& heavyBatch()
{
    static const QTemporaryDir folder = [] {
        QTemporaryDir made;
        const QByteArray heavy = drawing(60000);
        for (int i = 0; i < 6; ++i) {
            QFile file(made.filePath(QStringLiteral("heavy-%1.dxf").arg(i)));
            file.open(QIODevice::WriteOnly);
            file.write(heavy);
        }
        return made;
    }();
    return folder;
}

QStringList filesIn(const QTemporaryDir& folder)
{
    QStringList files;
    for (const QString& name : QDir(folder.path()).entryList({"*.dxf"}, QDir::Files, QDir::Name)) {
        files << QDir(folder.path()).filePath(name);
    }
    return files;
}

// 72 drawings of LibreCAD's parts library, where Debian's librecad-data installs it: real
// files of a few KB to 100 KB from another CAD program, spread evenly over the library in name
// order. Empty where it is not installed.
QStringList libraryBatch()
{
    const QString library = QStringLiteral("/usr/share/librecad/library");
    QStringList all;
    QDirIterator walk(library, {QStringLiteral("*.dxf")}, QDir::Files,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        all << walk.next();
    }
    all.sort();
    QStringList picked;
    if (all.size() >= kFiles) {
        for (int i = 0; i < kFiles; ++i) {
            picked << all[i * all.size() / kFiles];
        }
    }
    return picked;
}

// The time a run took, shared by its files.
void countPerFile(benchmark::State& state)
{
    state.counters["per_file"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kFiles,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Prints the files with `quillset --print` on the PDF printer into out.
bool printWithQuillset(const QStringList& files, const QTemporaryDir& out, QString* why)
{
    return quillset::bench::printWithQuillset(files, QStringLiteral("PDF"), out.path(), why);
}

// Prints the files on the PDF printer in each of the state's iterations, the run started as
// start says; a run that fails skips the benchmark with the reason.
void printEachIteration(benchmark::State& state, const QStringList& files,
                        const quillset::bench::RunStart& start = {})
{
    QTemporaryDir out;
    QString why;
    for (auto _ : state) {
        if (!quillset::bench::printWithQuillset(files, QStringLiteral("PDF"), out.path(), &why,
                                                start)) {
            state.SkipWithError(why.toUtf8().constData());
            return;
        }
    }
}

// LibreCAD's library drawings, or none with the benchmark skipped where it is not installed.
QStringList libraryBatchOrSkip(benchmark::State& state)
{
    const QStringList files = libraryBatch();
    if (files.isEmpty()) {
        state.SkipWithError("LibreCAD's parts library is not installed (librecad-data)");
    }
    return files;
}

void BM_QuillsetPrintBatch(benchmark::State& state)
{
    printEachIteration(state, filesIn(batch()));
    countPerFile(state);
}
BENCHMARK(BM_QuillsetPrintBatch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// What one small drawing costs, client, bus, host and renderer together: a run over 72 of them
// less a run over one, shared by the 71 more. The host is running already, as a second run
// finds it, so neither run starts one.
void BM_QuillsetPrintSmallDrawing(benchmark::State& state)
{
    QTemporaryDir out;
    const QStringList files = filesIn(smallBatch());
    QString why;
    if (!printWithQuillset(files.mid(0, 1), out, &why)) {
        state.SkipWithError(why.toUtf8().constData());
        return;
    }
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const bool one = printWithQuillset(files.mid(0, 1), out, &why);
        const qint64 oneNs = clock.nsecsElapsed();
        clock.start();
        const bool all = one && printWithQuillset(files, out, &why);
        const qint64 allNs = clock.nsecsElapsed();
        if (!all) {
            state.SkipWithError(why.toUtf8().constData());
            return;
        }
        state.SetIterationTime(double(allNs - oneNs) / 1e9 / (files.size() - 1));
    }
}
BENCHMARK(BM_QuillsetPrintSmallDrawing)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);

// The same for LibreCAD's own drawings.
void BM_QuillsetPrintLibraryBatch(benchmark::State& state)
{
    if (const QStringList files = libraryBatchOrSkip(state); !files.isEmpty()) {
        printEachIteration(state, files);
        countPerFile(state);
    }
}
BENCHMARK(BM_QuillsetPrintLibraryBatch)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

// The library batch as a run from cron prints it: the run starts its own bus and host (and the
// host its renderers) and ends them, its drawings printed so many at a time.
void printLibraryStartingAll(benchmark::State& state, int jobs)
{
    if (const QStringList files = libraryBatchOrSkip(state); !files.isEmpty()) {
        printEachIteration(state, files, {{"--jobs", QString::number(jobs)}, true});
        countPerFile(state);
    }
}

void BM_QuillsetLibraryStartingAllOneAtATime(benchmark::State& state)
{
    printLibraryStartingAll(state, 1);
}
BENCHMARK(BM_QuillsetLibraryStartingAllOneAtATime)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

void BM_QuillsetLibraryStartingAllTwoAtOnce(benchmark::State& state)
{
    printLibraryStartingAll(state, 2);
}
BENCHMARK(BM_QuillsetLibraryStartingAllTwoAtOnce)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

// The heavy batch, the host running, one drawing at a time and two at once.
void printHeavy(benchmark::State& state, int jobs)
{
    printEachIteration(state, filesIn(heavyBatch()), {{"--jobs", QString::number(jobs)}, false});
}

void BM_QuillsetHeavyOneAtATime(benchmark::State& state)
{
    printHeavy(state, 1);
}
BENCHMARK(BM_QuillsetHeavyOneAtATime)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_QuillsetHeavyTwoAtOnce(benchmark::State& state)
{
    printHeavy(state, 2);
}
BENCHMARK(BM_QuillsetHeavyTwoAtOnce)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The peer: LibreCAD's console converter over the same files, one process for them all.
void BM_LibreCadBatch(benchmark::State& state)
{
    QTemporaryDir out;
    runLibreCadConverter(state, QStringList{"-a", "-t", out.path()} + filesIn(batch()));
    countPerFile(state);
}
BENCHMARK(BM_LibreCadBatch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_LibreCadLibraryBatch(benchmark::State& state)
{
    if (const QStringList files = libraryBatchOrSkip(state); !files.isEmpty()) {
        QTemporaryDir out;
        runLibreCadConverter(state, QStringList{"-a", "-t", out.path()} + files);
        countPerFile(state);
    }
}
BENCHMARK(BM_LibreCadLibraryBatch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(
        {{"BM_QuillsetPrintBatch", "BM_LibreCadBatch", 0.25},
         {"BM_QuillsetPrintLibraryBatch", "BM_LibreCadLibraryBatch", 0.25},
         {"BM_QuillsetLibraryStartingAllOneAtATime", "BM_LibreCadLibraryBatch", 0.31},
         {"BM_QuillsetLibraryStartingAllTwoAtOnce", "BM_LibreCadLibraryBatch", 0.15},
         {"BM_QuillsetHeavyTwoAtOnce", "BM_QuillsetHeavyOneAtATime", 0.6}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
