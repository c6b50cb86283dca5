// SPDX-License-Identifier: Apache-2.0
// The real client and orvanta-host printing to PDF. Run it on a session bus, pinned to one core,
// for example
//   ./scripts/with-test-services.sh taskset -c 1 build/release/bin/host_bench
// HostPrinting measures the host's own printing of a sheet in this process, BarePdfWriterPage
// the same sheet drawn by a plain QPdfWriter program, its baseline; PrintImportedPdfPage places
// a PDF page, against the same baseline; PrintSvgSheet prints an SVG sheet beside a bare
// librsvg-to-cairo program drawing the same file; ClosePdfSet binds a 500-page PDF Set beside
// copying its bytes; RoundTrips is the whole run per sheet, the difference being what the bus and
// the engine cost.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <cairo-pdf.h>
// GIO names a structure member "signals", which Qt defines as a keyword of its own.
#undef signals
#include <librsvg/rsvg.h>

#include "automation/host_launcher.h"
#include "destinations/pdf_set.h"
#include "destinations/print_service.h"
#include "engine/print_run.h"
#include "formats/format_registry.h"
#include "in_process_printing.h"
#include "model/drawing.h"
#include "ratio_reporter.h"
#include "support/drawing_set_fixtures.h"
#include "support/host_process.h"
#include "support/recording_run_services.h"

namespace {

using namespace quillset;

// The macro is joined to the literal at compile time. The native-drawing benchmarks below all
// print the first sheet of this one file.
const QString kDrawing = QStringLiteral(QUILLSET_EXAMPLES_DIR "/mounting-bracket.DRW");

void BM_HostPrinting(benchmark::State& state)
{
    QTemporaryDir dir;
    orvanta::PrintService printer(dir.path());
    QString why;
    const QString printerName = QStringLiteral("PDF");
    // The drawing is loaded once, outside the timed loop, so only rendering and delivery are
    // measured.
    const orvanta::Sheet sheet = orvanta::loadDrawing(kDrawing).drawing->sheets.front();
    for (auto _ : state) {
        bench::printInProcess(printer, printerName, sheet, 1, "mounting-bracket.DRW",
                              {orvanta::PaperCode::Letter, orvanta::OrientationCode::Portrait, 0.0},
                              &why);
    }
    // There is one sheet per iteration, so inverting the rate turns iterations per second into
    // seconds per sheet.
    state.counters["per_sheet"] =
        benchmark::Counter(static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Wall-clock time is used because the cost includes writing files, not only this thread's CPU
// time.
BENCHMARK(BM_HostPrinting)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same sheet drawn by a renderer process and delivered here, as the host prints it: beside
// BM_HostPrinting, the cost of the process between them.
void BM_HostPrintingThroughRenderer(benchmark::State& state)
{
    QTemporaryDir dir;
    orvanta::PrintService printer(dir.path());
    bench::RendererPrinting renderer;
    QString why;
    // The drawing is loaded once by the renderer process. If that fails, the benchmark is skipped
    // with the renderer's message instead of timing nothing.
    if (!renderer.load(kDrawing, &why)) {
        state.SkipWithError(why.toUtf8().constData());
        return;
    }
    for (auto _ : state) {
        // Sheet index 0 is the same first sheet that BM_HostPrinting takes with front().
        const std::optional<QByteArray> pdf = renderer.draw(
            0, "mounting-bracket.DRW",
            {orvanta::PaperCode::Letter, orvanta::OrientationCode::Portrait, 0.0}, &why);
        if (!pdf ||
            !printer.deliver("PDF", {1, "mounting-bracket.DRW", "Bracket", *pdf, QSizeF(), 0.0, {}},
                             &why)) {
            state.SkipWithError(why.toUtf8().constData());
            return;
        }
    }
}
// Real time matters here: most of the work runs in the renderer process, which this process's CPU
// time would not count.
BENCHMARK(BM_HostPrintingThroughRenderer)->Unit(benchmark::kMillisecond)->UseRealTime();

// The baseline: the same sheet on the same page, its frame, title block and items drawn by a
// plain QPdfWriter program.
void BM_BarePdfWriterPage(benchmark::State& state)
{
    QTemporaryDir dir;
    const orvanta::Sheet sheet = orvanta::loadDrawing(kDrawing).drawing->sheets.front();
    // Letter portrait with 10-point margins on each side, given in points.
    const QPageLayout layout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                             QMarginsF(10, 10, 10, 10), QPageLayout::Point);
    int count = 0;
    for (auto _ : state) {
        // A numbered file name per iteration means no writer reopens a file an earlier iteration
        // wrote.
        QPdfWriter writer(dir.filePath(QString("%1.pdf").arg(++count)));
        writer.setPageLayout(layout);
        QPainter painter(&writer);
        // The target is the paintable area in device pixels at the writer's resolution, with the
        // origin at the margin's corner.
        const QRectF target(QPointF(0, 0), layout.paintRectPixels(writer.resolution()).size());
        // This fits the sheet, whose size is in millimetres, inside the target. For example, a
        // 9,866 × 12,866 px target and a 420 × 297 mm sheet give min(23.5, 43.3) = 23.5, so the
        // width decides.
        const double scale = std::min(target.width() / sheet.sizeMm.width(),
                                      target.height() / sheet.sizeMm.height());
        painter.scale(scale, scale);
        // The painter is already scaled, so the 0.25 pen width is in sheet millimetres, like every
        // coordinate below.
        painter.setPen(QPen(Qt::black, 0.25));
        painter.setFont(QFont("DejaVu Sans", 5));
        painter.drawRect(QRectF(QPointF(0, 0), sheet.sizeMm));
        // This is an inner frame inset 10 mm from the sheet edge.
        painter.drawRect(QRectF(QPointF(10, 10), sheet.sizeMm - QSizeF(20, 20)));
        // The title block is 170 × 30 mm. Its right and bottom edges sit 10 mm in from the
        // sheet's: (w − 180) + 170 = w − 10, and (h − 40) + 30 = h − 10.
        painter.drawRect(QRectF(sheet.sizeMm.width() - 180, sheet.sizeMm.height() - 40, 170, 30));
        // The two baselines fall 12 mm and 26 mm below the block's top edge (h − 40), 5 mm in from
        // its left edge.
        painter.drawText(QPointF(sheet.sizeMm.width() - 175, sheet.sizeMm.height() - 28),
                         "mounting-bracket.DRW");
        painter.drawText(QPointF(sheet.sizeMm.width() - 175, sheet.sizeMm.height() - 14),
                         "Sheet: " + sheet.name);
        // Only the four item kinds tested here are drawn; any other alternative of the variant is
        // passed over.
        for (const orvanta::DrawingItem& item : sheet.items) {
            if (const auto* line = std::get_if<orvanta::LineItem>(&item)) {
                painter.drawLine(line->from, line->to);
            } else if (const auto* rect = std::get_if<orvanta::RectItem>(&item)) {
                painter.drawRect(rect->rect);
            } else if (const auto* circle = std::get_if<orvanta::CircleItem>(&item)) {
                painter.drawEllipse(circle->centre, circle->radius, circle->radius);
            } else if (const auto* text = std::get_if<orvanta::TextItem>(&item)) {
                painter.drawText(text->position, text->words);
            }
        }
    }
}
BENCHMARK(BM_BarePdfWriterPage)->Unit(benchmark::kMillisecond)->UseRealTime();

// Opening a drawing set of 500 PDF pages: names and sizes only, no page drawn.
void BM_Open500PagePdf(benchmark::State& state)
{
    QTemporaryDir dir;
    QList<quillset::fakes::FixturePage> pages;
    for (int i = 1; i <= 500; ++i) {
        // Odd-numbered pages are 612 wide and even-numbered ones 1224, all 792 high. Page names
        // run A-1 to A-500.
        pages.append({{i % 2 ? 612.0 : 1224.0, 792}, QString("A-%1").arg(i), "PLAN", 0});
    }
    const QString path = dir.filePath("set.pdf");
    // The fixture is written once, before timing, so each iteration measures only loadDrawing.
    quillset::fakes::writeFixturePdf(path, pages);
    for (auto _ : state) {
        const orvanta::DrawingLoad load = orvanta::loadDrawing(path);
        // Using the sheet count stops the compiler from discarding the load.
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
    // Output goes to its own "out" subfolder, apart from the fixture set.pdf it was loaded from.
    orvanta::PrintService printer(dir.filePath("out"));
    QString why;
    const QString printerName = QStringLiteral("PDF");
    for (auto _ : state) {
        bench::printInProcess(printer, printerName, sheet, 1, "set.pdf",
                              {orvanta::PaperCode::Letter, orvanta::OrientationCode::Portrait, 0.0},
                              &why);
    }
}
BENCHMARK(BM_PrintImportedPdfPage)->Unit(benchmark::kMillisecond)->UseRealTime();

// This is BM_PrintImportedPdfPage's page, drawn in a renderer process and delivered here.
void BM_PrintImportedPdfPageThroughRenderer(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("set.pdf");
    quillset::fakes::writeFixturePdf(path, quillset::fakes::mixedDrawingSet());
    orvanta::PrintService printer(dir.filePath("out"));
    bench::RendererPrinting renderer;
    QString why;
    if (!renderer.load(path, &why)) {
        state.SkipWithError(why.toUtf8().constData());
        return;
    }
    for (auto _ : state) {
        const std::optional<QByteArray> pdf = renderer.draw(
            0, "set.pdf", {orvanta::PaperCode::Letter, orvanta::OrientationCode::Portrait, 0.0},
            &why);
        if (!pdf ||
            !printer.deliver("PDF", {1, "set.pdf", "Sheet", *pdf, QSizeF(), 0.0, {}}, &why)) {
            state.SkipWithError(why.toUtf8().constData());
            return;
        }
    }
}
BENCHMARK(BM_PrintImportedPdfPageThroughRenderer)->Unit(benchmark::kMillisecond)->UseRealTime();

// 17 × 11 inches over a 1700 × 1100 viewBox is 100 user units per inch. The landscape 11×17 setup
// below matches it.
const QByteArray kSvgSheet =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="17in" height="11in" viewBox="0 0 1700 1100">)"
    R"(<style>.wall { fill: none; stroke: black; stroke-width: 4 } .note { font: 24px sans-serif }</style>)"
    R"(<rect class="wall" x="50" y="50" width="1600" height="1000"/>)"
    R"(<g class="wall"><path d="M100 100 L800 100 L800 600 L100 600 Z"/>)"
    R"(<circle cx="1200" cy="400" r="200"/><line x1="100" y1="800" x2="1600" y2="800"/></g>)"
    R"(<text class="note" x="120" y="900">Ground floor plan, scale 1:100</text></svg>)";

// An SVG sheet printed to the PDF printer.
void BM_PrintSvgSheet(benchmark::State& state)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("plan.svg"));
    // The SVG is written to disk once, so loadDrawing can read it as a file before timing starts.
    file.open(QIODevice::WriteOnly);
    file.write(kSvgSheet);
    file.close();
    const orvanta::Sheet sheet = orvanta::loadDrawing(file.fileName()).drawing->sheets.front();
    orvanta::PrintService printer(dir.filePath("out"));
    QString why;
    const QString printerName = QStringLiteral("PDF");
    for (auto _ : state) {
        bench::printInProcess(
            printer, printerName, sheet, 1, "plan.svg",
            {orvanta::PaperCode::Size11x17, orvanta::OrientationCode::Landscape, 0.0}, &why);
    }
}
BENCHMARK(BM_PrintSvgSheet)->Unit(benchmark::kMillisecond)->UseRealTime();

// The baseline: a bare librsvg program drawing the same file onto a PDF page of its own size.
void BM_BareRsvgToCairo(benchmark::State& state)
{
    QTemporaryDir dir;
    int count = 0;
    for (auto _ : state) {
        // The handle is made from the bytes in memory, not from a file, with no base file.
        RsvgHandle* handle = rsvg_handle_new_from_data(
            reinterpret_cast<const guint8*>(kSvgSheet.constData()), kSvgSheet.size(), nullptr);
        // 1224 × 792 PDF points at 72 points per inch is 17 × 11 inches, the SVG's own size.
        cairo_surface_t* surface = cairo_pdf_surface_create(
            dir.filePath(QString("%1.pdf").arg(++count)).toUtf8().constData(), 1224, 792);
        cairo_t* cr = cairo_create(surface);
        // The viewport covers the whole page, so librsvg fits the 1700 × 1100 viewBox into it.
        const RsvgRectangle viewport{0, 0, 1224, 792};
        rsvg_handle_render_document(handle, cr, &viewport, nullptr);
        cairo_destroy(cr);
        // Destroying the PDF surface finishes the file, so writing it is part of each iteration's
        // time.
        cairo_surface_destroy(surface);
        g_object_unref(handle);
    }
}
BENCHMARK(BM_BareRsvgToCairo)->Unit(benchmark::kMillisecond)->UseRealTime();

// Binding a 500-page PDF Set into its file when the document closes.
void BM_ClosePdfSet(benchmark::State& state)
{
    QTemporaryDir dir;
    orvanta::PdfFolder folder(dir.path());
    orvanta::PrintService printer(dir.path());
    QString why;
    const QString printerName = QStringLiteral("PDF Set");
    const orvanta::Sheet sheet = orvanta::loadDrawing(kDrawing).drawing->sheets.front();
    int document = 0;
    for (auto _ : state) {
        // Printing the 500 pages is setup; only binding and storing the set is timed.
        state.PauseTiming();
        // A new document number per iteration means takeSet finds only this iteration's 500 pages.
        ++document;
        for (int i = 0; i < 500; ++i) {
            bench::printInProcess(
                printer, printerName, sheet, document, "mounting-bracket.DRW",
                {orvanta::PaperCode::Letter, orvanta::OrientationCode::Portrait, 0.0}, &why);
        }
        state.ResumeTiming();
        // This takes the document's pages from the printer, binds them into one PDF and stores it.
        bench::closeSetInProcess(printer, document, &why);
        // Each set is named afresh, not after the sets before it.
        state.PauseTiming();
        QFile::remove(dir.filePath("mounting-bracket.pdf"));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ClosePdfSet)->Unit(benchmark::kMillisecond)->UseRealTime();

// The baseline: the bound set's bytes read and written into another file, as a plain copy.
void BM_CopyPdfSetBytes(benchmark::State& state)
{
    QTemporaryDir dir;
    orvanta::PrintService printer(dir.path());
    QString why;
    const QString printerName = QStringLiteral("PDF Set");
    const orvanta::Sheet sheet = orvanta::loadDrawing(kDrawing).drawing->sheets.front();
    // The set is printed and bound once, before timing, under document 1 with title set.drw.
    for (int i = 0; i < 500; ++i) {
        bench::printInProcess(printer, printerName, sheet, 1, "set.drw",
                              {orvanta::PaperCode::Letter, orvanta::OrientationCode::Portrait, 0.0},
                              &why);
    }
    bench::closeSetInProcess(printer, 1, &why);
    int count = 0;
    for (auto _ : state) {
        // Each iteration reads the whole bound file into memory and writes it to a new numbered
        // copy.
        QFile in(dir.filePath("set.pdf"));
        in.open(QIODevice::ReadOnly);
        QFile out(dir.filePath(QString("copy-%1.pdf").arg(++count)));
        out.open(QIODevice::WriteOnly);
        out.write(in.readAll());
    }
    // The size of the bound set lets the copy's time be read against the bytes it moved.
    state.counters["bytes"] = static_cast<double>(QFileInfo(dir.filePath("set.pdf")).size());
}
BENCHMARK(BM_CopyPdfSetBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RoundTrips(benchmark::State& state)
{
    constexpr int kFiles = 200;
    QTemporaryDir pdfDir;
    fakes::HostProcess host;
    // A real host process is started, writing its PDFs into pdfDir.
    host.start({"--pdf-dir", pdfDir.path()});
    fakes::VectorPrintList list;
    // The list holds 200 entries, all the same drawing file.
    list.entries.assign(kFiles, kDrawing.toStdString());
    fakes::NullProgress progress;
    fakes::FixedCategorySettings settings;
    // Every printer entry is set to PDF.
    settings.printers.fill("PDF");
    fakes::RecordingMessages messages;
    for (auto _ : state) {
        // obtainHost is passed instead of a fake, so every call goes over the bus to the running
        // host.
        RunPrintJob({list, progress, settings, messages, automation::obtainHost});
    }
    // This counts 200 per iteration, one per list entry.
    state.counters["per_sheet"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kFiles,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// The count is fixed at three iterations because each runs 200 files through the real host.
BENCHMARK(BM_RoundTrips)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Reads the VmRSS line of a Linux process's status file. For "VmRSS:    52340 kB", mid(6) drops
// the label, trimming leaves "52340 kB", and the first space-separated field gives 52340.
long residentKiB(qint64 pid)
{
    QFile status(QString("/proc/%1/status").arg(pid));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').front().toLong();
        }
    }
    // 0 is returned when no VmRSS line is found, including when the file could not be read.
    return 0;
}

// The host's memory after opening and closing documents, twice as many the second time.
void BM_HostMemory(benchmark::State& state)
{
    QTemporaryDir pdfDir;
    fakes::HostProcess host;
    host.start({"--pdf-dir", pdfDir.path()});
    const auto app = automation::obtainHost();
    // Each pass opens the drawing silently in the host and closes it again by the title the host
    // gives it.
    auto openAndClose = [&](int count) {
        for (int i = 0; i < count; ++i) {
            std::int32_t loadErrors = 0;
            auto doc = app->OpenDocSilent(kDrawing.toStdString(), 3, loadErrors);
            app->QuitDoc(doc->GetTitle());
        }
    };
    for (auto _ : state) {
        // Sampling after 1,000 and then after 2,000 documents lets growth between the two readings
        // show memory kept per document.
        openAndClose(1000);
        state.counters["rss_kib_after_1000"] = static_cast<double>(residentKiB(host.processId()));
        openAndClose(1000);
        state.counters["rss_kib_after_2000"] = static_cast<double>(residentKiB(host.processId()));
    }
}
// A single iteration runs 2,000 open-and-close round trips over the bus.
BENCHMARK(BM_HostMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    // This is set before QGuiApplication exists, so it runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The QPdfWriter and QPainter baselines need a GUI application object.
    QGuiApplication app(argc, argv);
    // Initialize removes the benchmark flags from argc and argv.
    benchmark::Initialize(&argc, argv);
    // Each entry names a benchmark, the benchmark it is held against, and a number. The reporter
    // receives the results of the whole run.
    RatioReporter reporter(
        {{"BM_HostPrinting", "BM_BarePdfWriterPage", 0.2},
         {"BM_HostPrintingThroughRenderer", "BM_HostPrinting", 1.1},
         {"BM_PrintImportedPdfPageThroughRenderer", "BM_PrintImportedPdfPage", 1.1},
         {"BM_PrintImportedPdfPage", "BM_BarePdfWriterPage", 0.3},
         {"BM_PrintSvgSheet", "BM_BareRsvgToCairo", 1.2},
         {"BM_ClosePdfSet", "BM_CopyPdfSetBytes", 2.0}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
