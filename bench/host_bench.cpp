// SPDX-License-Identifier: Apache-2.0
// The real client and orvanta-host printing to PDF. Run it on a session bus, pinned to one core,
// for example
//   ./scripts/with-test-services.sh taskset -c 1 build/release/bin/host_bench
// HostPrinting measures the host's own printing of a sheet in this process, BarePdfWriterPage
// the same sheet drawn by a plain QPdfWriter program, its baseline; RoundTrips is the whole run
// per sheet; the difference is what the bus and the engine cost.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include "automation/host_launcher.h"
#include "drawing.h"
#include "engine/print_run.h"
#include "print_service.h"
#include "ratio_reporter.h"
#include "sheet_painter.h"
#include "support/drawing_set_fixtures.h"
#include "support/host_process.h"
#include "support/recording_run_services.h"

namespace {

using namespace quillset;

const QString kDrawing = QStringLiteral(QUILLSET_EXAMPLES_DIR "/mounting-bracket.DRW");

void BM_HostPrinting(benchmark::State& state)
{
    QTemporaryDir dir;
    orvanta::PrintService printer(dir.path());
    QString why;
    printer.setActivePrinter(orvanta::PrintService::pdfPrinterName(), &why);
    const orvanta::Sheet sheet = orvanta::loadDrawing(kDrawing).drawing->sheets.front();
    for (auto _ : state) {
        printer.printSheet(sheet, 1, "mounting-bracket.DRW",
                           {orvanta::PaperCode::Letter, orvanta::OrientationCode::Portrait, 0.0},
                           &why);
    }
    state.counters["per_sheet"] =
        benchmark::Counter(static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HostPrinting)->Unit(benchmark::kMillisecond)->UseRealTime();

// The baseline: the same sheet on the same page, written to a file by QPdfWriter.
void BM_BarePdfWriterPage(benchmark::State& state)
{
    QTemporaryDir dir;
    const orvanta::Sheet sheet = orvanta::loadDrawing(kDrawing).drawing->sheets.front();
    const QPageLayout layout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                             QMarginsF(10, 10, 10, 10), QPageLayout::Point);
    int count = 0;
    for (auto _ : state) {
        QPdfWriter writer(dir.filePath(QString("%1.pdf").arg(++count)));
        writer.setPageLayout(layout);
        const double dotsPerMm = writer.resolution() / 25.4;
        const QRectF target(QPointF(0, 0), layout.paintRectPixels(writer.resolution()).size());
        QString why;
        const auto placement = orvanta::placeSheet(target, dotsPerMm, sheet.sizeMm, 0.0, &why);
        QPainter painter(&writer);
        orvanta::paintSheet(painter, target, *placement, dotsPerMm, sheet, "mounting-bracket.DRW",
                            &why);
    }
}
BENCHMARK(BM_BarePdfWriterPage)->Unit(benchmark::kMillisecond)->UseRealTime();

// Opening a drawing set of 500 PDF pages: names and sizes only, no page drawn.
void BM_Open500PagePdf(benchmark::State& state)
{
    QTemporaryDir dir;
    QList<quillset::fakes::FixturePage> pages;
    for (int i = 1; i <= 500; ++i) {
        pages.append({{i % 2 ? 612.0 : 1224.0, 792}, QString("A-%1").arg(i), "PLAN", 0});
    }
    const QString path = dir.filePath("set.pdf");
    quillset::fakes::writeFixturePdf(path, pages);
    for (auto _ : state) {
        const orvanta::DrawingLoad load = orvanta::loadDrawing(path);
        benchmark::DoNotOptimize(load.drawing->sheets.size());
    }
}
BENCHMARK(BM_Open500PagePdf)->Unit(benchmark::kMillisecond);

// One imported PDF page printed to the PDF printer, beside BM_HostPrinting's own sheet.
void BM_PrintImportedPdfPage(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("set.pdf");
    quillset::fakes::writeFixturePdf(path, quillset::fakes::mixedDrawingSet());
    const orvanta::Sheet sheet = orvanta::loadDrawing(path).drawing->sheets.front();
    orvanta::PrintService printer(dir.filePath("out"));
    QString why;
    printer.setActivePrinter(orvanta::PrintService::pdfPrinterName(), &why);
    for (auto _ : state) {
        printer.printSheet(sheet, 1, "set.pdf",
                           {orvanta::PaperCode::Letter, orvanta::OrientationCode::Portrait, 0.0},
                           &why);
    }
}
BENCHMARK(BM_PrintImportedPdfPage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RoundTrips(benchmark::State& state)
{
    constexpr int kFiles = 200;
    QTemporaryDir pdfDir;
    fakes::HostProcess host;
    host.start({"--pdf-dir", pdfDir.path()});
    fakes::VectorPrintList list;
    list.entries.assign(kFiles, kDrawing.toStdString());
    fakes::NullProgress progress;
    fakes::FixedCategorySettings settings;
    settings.printers.fill("PDF");
    fakes::RecordingMessages messages;
    for (auto _ : state) {
        RunPrintJob({list, progress, settings, messages, automation::obtainHost});
    }
    state.counters["per_sheet"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kFiles,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RoundTrips)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

long residentKiB(qint64 pid)
{
    QFile status(QString("/proc/%1/status").arg(pid));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').front().toLong();
        }
    }
    return 0;
}

// The host's memory after opening and closing documents, twice as many the second time.
void BM_HostMemory(benchmark::State& state)
{
    QTemporaryDir pdfDir;
    fakes::HostProcess host;
    host.start({"--pdf-dir", pdfDir.path()});
    const auto app = automation::obtainHost();
    auto openAndClose = [&](int count) {
        for (int i = 0; i < count; ++i) {
            std::int32_t loadErrors = 0;
            auto doc = app->OpenDocSilent(kDrawing.toStdString(), 3, loadErrors);
            app->QuitDoc(doc->GetTitle());
        }
    };
    for (auto _ : state) {
        openAndClose(1000);
        state.counters["rss_kib_after_1000"] = static_cast<double>(residentKiB(host.processId()));
        openAndClose(1000);
        state.counters["rss_kib_after_2000"] = static_cast<double>(residentKiB(host.processId()));
    }
}
BENCHMARK(BM_HostMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter({{"BM_HostPrinting", "BM_BarePdfWriterPage", 0.7}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
