// SPDX-License-Identifier: Apache-2.0
// DXF drawings in orvanta-host, each figure beside its floor in the same run. Pin it to one core:
//   taskset -c 1 build/package/bin/dxf_bench
// The drawing is generated: 200,000 entities (lines, arcs, four-vertex polylines, and texts one
// in eight) in model space, and one layout showing all of them through a viewport.
//   DxfOpen          reading the file and building its model and sheets
//   DxfSplitPairs    its floor: the file's bytes read and split into group-code pairs by a
//                    bare loop
//   DxfPrintLayout   printing the layout to a PDF file
//   BareCairoPaths   its floor: a bare cairo program stroking the same paths and showing the
//                    same texts into a PDF
//   BarePathStream   the floor of a large page's own strokes (page_strokes.h): those paths
//                    formatted and compressed bare, without texts
//   DxfEndToEnd      opening and printing, beside LibreCAD's console converter
//                    (`librecad dxf2pdf`, printing model space) when it is installed
//                    (scripts/install-deps.sh peers)
//   DxfScaling       opening and printing drawings of 10,000 to 1,000,000 entities, per 10,000
//   DxfPrintThroughHost  quillset --print on a session bus (run it under
//                    scripts/with-test-services.sh), the host started by the run: the time, and
//                    the peak memory of the host and of the renderer that read the file; ...Small
//                    the same for a small drawing, whose host peak the large one's should match
//                    (quillset and orvanta-host are beside the benchmark in build/bench/bin)
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cairo-pdf.h>
#include <libdeflate.h>

#include <charconv>
#include <cmath>
#include <csignal>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "destinations/print_service.h"
#include "formats/format_registry.h"
#include "in_process_printing.h"
#include "librecad_peer.h"
#include "model/drawing.h"
#include "quillset_print.h"
#include "ratio_reporter.h"

namespace {

using quillset::bench::runLibreCadConverter;

constexpr int kEntities = 200000;
constexpr int kColumns = 500;
// The drawings of the scaling figures hold a text in 64 entities, so that a million stay within
// what a page may hold.
constexpr int kScalingTextEvery = 64;
constexpr double kCell = 4;  // drawing units a column or row
// The layout: ANSI D paper, landscape, and a viewport over all of model space.
constexpr double kPaperWidth = 863.6, kPaperHeight = 558.8;

enum class Kind { Line, Arc, Polyline, Text };

// One entity in eight is a text, so that the layout's words stay within what a page may
// hold (200,000 characters); the rest are lines, arcs and polylines in turn.
Kind kindOf(int i, int textEvery = 8)
{
    return i % textEvery == 3 ? Kind::Text : static_cast<Kind>(i % textEvery % 3);
}

QPointF cellOf(int i)
{
    return {(i % kColumns) * kCell, (i / kColumns) * kCell};
}

double modelWidth()
{
    return kColumns * kCell;
}

double modelHeight(int entities = kEntities)
{
    return std::ceil(double(entities) / kColumns) * kCell;
}

QByteArray pair(int code, const QByteArray& value)
{
    return QByteArray::number(code).rightJustified(3, ' ') + '\n' + value + '\n';
}

QByteArray number(double value)
{
    return QByteArray::number(value, 'f', 3);
}

// The drawing as ASCII DXF: the tables and objects a layout needs, model space, and the layout's
// viewport in paper space.
QByteArray generatedDrawing(int entities = kEntities, int textEvery = 8)
{
    QByteArray dxf;
    dxf.reserve(qsizetype(entities) * 200);
    dxf += pair(0, "SECTION") + pair(2, "HEADER") + pair(9, "$ACADVER") + pair(1, "AC1027") +
           pair(9, "$INSUNITS") + pair(70, "4") + pair(0, "ENDSEC");
    dxf += pair(0, "SECTION") + pair(2, "TABLES") + pair(0, "TABLE") + pair(2, "BLOCK_RECORD");
    dxf += pair(0, "BLOCK_RECORD") + pair(5, "1F") + pair(2, "*Model_Space");
    dxf += pair(0, "BLOCK_RECORD") + pair(5, "20") + pair(2, "*Paper_Space");
    dxf += pair(0, "ENDTAB") + pair(0, "TABLE") + pair(2, "LAYER");
    dxf += pair(0, "LAYER") + pair(2, "WALLS") + pair(70, "0") + pair(62, "7");
    dxf += pair(0, "ENDTAB") + pair(0, "ENDSEC");
    dxf += pair(0, "SECTION") + pair(2, "ENTITIES");
    for (int i = 0; i < entities; ++i) {
        const QPointF at = cellOf(i);
        switch (kindOf(i, textEvery)) {
            case Kind::Line:
                dxf += pair(0, "LINE") + pair(8, "WALLS") + pair(10, number(at.x())) +
                       pair(20, number(at.y())) + pair(11, number(at.x() + 3)) +
                       pair(21, number(at.y() + 3));
                break;
            case Kind::Arc:
                dxf += pair(0, "ARC") + pair(8, "WALLS") + pair(10, number(at.x() + 2)) +
                       pair(20, number(at.y() + 2)) + pair(40, "1.5") + pair(50, "0") +
                       pair(51, "270");
                break;
            case Kind::Polyline:
                dxf += pair(0, "LWPOLYLINE") + pair(8, "WALLS") + pair(90, "4") + pair(70, "1");
                for (const QPointF& corner :
                     {QPointF(0.5, 0.5), QPointF(3.5, 0.5), QPointF(3.5, 3.5), QPointF(0.5, 3.5)}) {
                    dxf += pair(10, number(at.x() + corner.x())) +
                           pair(20, number(at.y() + corner.y()));
                }
                break;
            case Kind::Text:
                dxf += pair(0, "TEXT") + pair(8, "WALLS") + pair(10, number(at.x() + 0.5)) +
                       pair(20, number(at.y() + 1.5)) + pair(40, "0.8") +
                       pair(1, "R" + QByteArray::number(i));
                break;
        }
    }
    // The layout's paper space: its overall viewport, then the one onto model space.
    const double scale = (kPaperHeight - 40) / modelHeight(entities);
    const auto viewport = [&](int id, double width, double height, double viewHeight) {
        return pair(0, "VIEWPORT") + pair(67, "1") + pair(8, "0") +
               pair(10, number(kPaperWidth / 2)) + pair(20, number(kPaperHeight / 2)) +
               pair(40, number(width)) + pair(41, number(height)) + pair(68, "1") +
               pair(69, QByteArray::number(id)) + pair(12, number(modelWidth() / 2)) +
               pair(22, number(modelHeight(entities) / 2)) + pair(45, number(viewHeight));
    };
    dxf += viewport(1, kPaperWidth, kPaperHeight, kPaperHeight);
    dxf += viewport(2, modelWidth() * scale, modelHeight(entities) * scale, modelHeight(entities));
    dxf += pair(0, "ENDSEC");
    dxf += pair(0, "SECTION") + pair(2, "OBJECTS");
    dxf += pair(0, "LAYOUT") + pair(5, "30") + pair(100, "AcDbPlotSettings") +
           pair(44, number(kPaperWidth)) + pair(45, number(kPaperHeight)) + pair(72, "1") +
           pair(100, "AcDbLayout") + pair(1, "Plan") + pair(71, "1") + pair(330, "20");
    dxf += pair(0, "ENDSEC") + pair(0, "EOF");
    return dxf;
}

// The generated file, written once for every benchmark.
const QString& drawingPath()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("generated.dxf"));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(generatedDrawing()) < 0) {
            qFatal("cannot write the generated drawing");
        }
        return file;
    }();
    return path;
}

void BM_DxfOpen(benchmark::State& state)
{
    const QString path = drawingPath();
    for (auto _ : state) {
        const orvanta::DrawingLoad load = orvanta::loadDrawing(path);
        if (!load.drawing || load.drawing->sheets.size() != 1) {
            state.SkipWithError(load.error.toUtf8().constData());
            return;
        }
        benchmark::DoNotOptimize(load.drawing->sheets.front().sizeMm);
    }
}
BENCHMARK(BM_DxfOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the bytes read, and each code line and value line found, the code a number.
void BM_DxfSplitPairs(benchmark::State& state)
{
    const QString path = drawingPath();
    struct Pair {
        int code;
        const char* value;
        int length;
    };
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        std::vector<Pair> pairs;
        const char* at = bytes.constData();
        const char* const end = at + bytes.size();
        while (at < end) {
            const char* codeEnd = static_cast<const char*>(std::memchr(at, '\n', end - at));
            const char* valueEnd =
                codeEnd
                    ? static_cast<const char*>(std::memchr(codeEnd + 1, '\n', end - codeEnd - 1))
                    : nullptr;
            if (!valueEnd) {
                break;
            }
            while (*at == ' ') {
                ++at;
            }
            int code = 0;
            std::from_chars(at, codeEnd, code);
            pairs.push_back({code, codeEnd + 1, static_cast<int>(valueEnd - codeEnd - 1)});
            at = valueEnd + 1;
        }
        benchmark::DoNotOptimize(pairs.data());
    }
}
BENCHMARK(BM_DxfSplitPairs)->Unit(benchmark::kMillisecond)->UseRealTime();

const orvanta::PageSetup kAnsiD{orvanta::PaperCode::AnsiD, orvanta::OrientationCode::Landscape,
                                0.0};

void BM_DxfPrintLayout(benchmark::State& state)
{
    const orvanta::DrawingLoad load = orvanta::loadDrawing(drawingPath());
    QTemporaryDir dir;
    orvanta::PrintService printer(dir.filePath(QStringLiteral("out")));
    QString why;
    const QString printerName = QStringLiteral("PDF");
    for (auto _ : state) {
        if (!quillset::bench::printInProcess(printer, printerName, load.drawing->sheets.front(), 1,
                                             QStringLiteral("generated.dxf"), kAnsiD, &why)) {
            state.SkipWithError(why.toUtf8().constData());
            return;
        }
    }
    // How large the page is: what its compression gave.
    qint64 bytes = 0;
    for (const QFileInfo& page :
         QDir(dir.filePath(QStringLiteral("out"))).entryInfoList(QDir::Files)) {
        bytes += page.size();
    }
    state.counters["page_MB"] = double(bytes) / 1e6 / double(state.iterations());
}
BENCHMARK(BM_DxfPrintLayout)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same layout drawn by a renderer process that keeps the drawing, delivered here.
void BM_DxfPrintLayoutThroughRenderer(benchmark::State& state)
{
    QTemporaryDir dir;
    orvanta::PrintService printer(dir.filePath(QStringLiteral("out")));
    quillset::bench::RendererPrinting renderer;
    QString why;
    if (!renderer.load(drawingPath(), &why)) {
        state.SkipWithError(why.toUtf8().constData());
        return;
    }
    for (auto _ : state) {
        const std::optional<QByteArray> pdf =
            renderer.draw(0, QStringLiteral("generated.dxf"), kAnsiD, &why);
        if (!pdf || !printer.deliver(QStringLiteral("PDF"),
                                     {1,
                                      QStringLiteral("generated.dxf"),
                                      QStringLiteral("Layout"),
                                      *pdf,
                                      QSizeF(),
                                      0.0,
                                      {}},
                                     &why)) {
            state.SkipWithError(why.toUtf8().constData());
            return;
        }
    }
}
BENCHMARK(BM_DxfPrintLayoutThroughRenderer)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the same paths stroked and the same texts shown by a bare cairo program, one
// entity at a time, on a page of the same size.
void BM_BareCairoPaths(benchmark::State& state)
{
    QTemporaryDir dir;
    int count = 0;
    const double pointsPerMm = 72 / 25.4;
    const double scale = (kPaperHeight - 40) / modelHeight() * pointsPerMm;
    // cairo as it comes: compressing its streams itself.
    ::unsetenv("CAIRO_DEBUG_PDF");
    for (auto _ : state) {
        cairo_surface_t* surface = cairo_pdf_surface_create(
            dir.filePath(QStringLiteral("%1.pdf").arg(++count)).toUtf8().constData(),
            kPaperWidth * pointsPerMm, kPaperHeight * pointsPerMm);
        cairo_t* cr = cairo_create(surface);
        cairo_translate(cr, 20 * pointsPerMm, (kPaperHeight - 20) * pointsPerMm);
        cairo_scale(cr, scale, -scale);
        cairo_set_line_width(cr, 0.25 * pointsPerMm / scale);
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                               CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 1.1);
        char words[16];
        for (int i = 0; i < kEntities; ++i) {
            const QPointF at = cellOf(i);
            switch (kindOf(i)) {
                case Kind::Line:
                    cairo_move_to(cr, at.x(), at.y());
                    cairo_line_to(cr, at.x() + 3, at.y() + 3);
                    break;
                case Kind::Arc:
                    cairo_new_sub_path(cr);
                    cairo_arc(cr, at.x() + 2, at.y() + 2, 1.5, 0, 1.5 * M_PI);
                    break;
                case Kind::Polyline:
                    cairo_rectangle(cr, at.x() + 0.5, at.y() + 0.5, 3, 3);
                    break;
                case Kind::Text: {
                    cairo_save(cr);
                    cairo_move_to(cr, at.x() + 0.5, at.y() + 1.5);
                    cairo_scale(cr, 1, -1);
                    words[0] = 'R';
                    *std::to_chars(words + 1, words + sizeof words - 1, i).ptr = '\0';
                    cairo_show_text(cr, words);
                    cairo_restore(cr);
                    continue;
                }
            }
            cairo_stroke(cr);
        }
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
}
BENCHMARK(BM_BareCairoPaths)->Unit(benchmark::kMillisecond)->UseRealTime();

// What a content-stream writer of our own would cost for the same paths, texts left out: each
// path's operators in page points (arcs as the four curves cairo makes of them), numbers written
// with two decimals by std::to_chars, the stream compressed by libdeflate at the level the pages
// use. No PDF file around it: this is the floor such a writer could reach, to set beside
// BareCairoPaths.
void BM_BarePathStream(benchmark::State& state)
{
    const double pointsPerMm = 72 / 25.4;
    const double scale = (kPaperHeight - 40) / modelHeight() * pointsPerMm;
    const double left = 20 * pointsPerMm, top = (kPaperHeight - 20) * pointsPerMm;
    std::string content;
    std::vector<unsigned char> compressed;
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(4);
    const auto put = [&content](double value) {
        char digits[32];
        const auto end =
            std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 2);
        content.append(digits, end.ptr);
        content.push_back(' ');
    };
    const auto point = [&](double x, double y, const char* op) {
        put(left + x * scale);
        put(top - y * scale);
        content += op;
    };
    for (auto _ : state) {
        content.clear();
        content += "0.7 w 0 0 0 RG\n";
        for (int i = 0; i < kEntities; ++i) {
            const QPointF at = cellOf(i);
            switch (kindOf(i)) {
                case Kind::Line:
                    point(at.x(), at.y(), "m ");
                    point(at.x() + 3, at.y() + 3, "l\n");
                    break;
                case Kind::Arc: {
                    const double cx = at.x() + 2, cy = at.y() + 2, r = 1.5;
                    point(cx + r, cy, "m ");
                    for (int quarter = 0; quarter < 3; ++quarter) {
                        const double a0 = quarter * M_PI / 2, a1 = a0 + M_PI / 2;
                        const double k = 0.5522847498 * r;
                        point(cx + r * std::cos(a0) - k * std::sin(a0),
                              cy + r * std::sin(a0) + k * std::cos(a0), "");
                        point(cx + r * std::cos(a1) + k * std::sin(a1),
                              cy + r * std::sin(a1) - k * std::cos(a1), "");
                        point(cx + r * std::cos(a1), cy + r * std::sin(a1), "c\n");
                    }
                    break;
                }
                case Kind::Polyline:
                    point(at.x() + 0.5, at.y() + 0.5, "m ");
                    point(at.x() + 3.5, at.y() + 0.5, "l ");
                    point(at.x() + 3.5, at.y() + 3.5, "l ");
                    point(at.x() + 0.5, at.y() + 3.5, "l h\n");
                    break;
                case Kind::Text:
                    continue;
            }
        }
        content += "S\n";
        compressed.resize(libdeflate_zlib_compress_bound(compressor, content.size()));
        const size_t size = libdeflate_zlib_compress(compressor, content.data(), content.size(),
                                                     compressed.data(), compressed.size());
        benchmark::DoNotOptimize(size);
    }
    libdeflate_free_compressor(compressor);
    state.counters["stream_MB"] = double(content.size()) / 1e6;
}
BENCHMARK(BM_BarePathStream)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DxfEndToEnd(benchmark::State& state)
{
    QTemporaryDir dir;
    orvanta::PrintService printer(dir.filePath(QStringLiteral("out")));
    QString why;
    const QString printerName = QStringLiteral("PDF");
    for (auto _ : state) {
        const orvanta::DrawingLoad load = orvanta::loadDrawing(drawingPath());
        quillset::bench::printInProcess(printer, printerName, load.drawing->sheets.front(), 1,
                                        QStringLiteral("generated.dxf"), kAnsiD, &why);
    }
}
BENCHMARK(BM_DxfEndToEnd)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A generated drawing of this many entities, written once.
const QString& scalingDrawingPath(int entities)
{
    static QTemporaryDir dir;
    static std::map<int, QString> paths;
    QString& path = paths[entities];
    if (path.isEmpty()) {
        path = dir.filePath(QStringLiteral("scaling-%1.dxf").arg(entities));
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) ||
            out.write(generatedDrawing(entities, kScalingTextEvery)) < 0) {
            qFatal("cannot write the generated drawing");
        }
    }
    return path;
}

// Opening and printing drawings of 10,000 to 1,000,000 entities: the time per 10,000 entities
// should not grow with the drawing.
void BM_DxfScaling(benchmark::State& state)
{
    const int entities = static_cast<int>(state.range(0));
    const QString path = scalingDrawingPath(entities);
    QTemporaryDir dir;
    orvanta::PrintService printer(dir.filePath(QStringLiteral("out")));
    QString why;
    for (auto _ : state) {
        const orvanta::DrawingLoad load = orvanta::loadDrawing(path);
        if (!load.drawing || !quillset::bench::printInProcess(
                                 printer, QStringLiteral("PDF"), load.drawing->sheets.front(), 1,
                                 QStringLiteral("scaling.dxf"), kAnsiD, &why)) {
            state.SkipWithError(why.isEmpty() ? load.error.toUtf8().constData()
                                              : why.toUtf8().constData());
            return;
        }
    }
    state.counters["per_10k_entities"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * entities / 10000,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DxfScaling)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

// The peak resident memory of a process, in bytes; 0 when it cannot be read.
double peakMemory(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').value(0).toDouble() * 1024;
        }
    }
    return 0;
}

// The processes whose parent this one is.
QList<qint64> childrenOf(qint64 pid)
{
    QList<qint64> children;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray line = stat.readAll();
        // pid (name) state ppid ...: the name may hold spaces, so fields are counted after it.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.value(1).toLongLong() == pid) {
            children << entry.toLongLong();
        }
    }
    return children;
}

// The host that owns the bus name now, 0 for none.
qint64 hostOnTheBus()
{
    const QDBusReply<uint> pid = QDBusConnection::sessionBus().interface()->servicePid(
        QStringLiteral("Orvanta.Application"));
    return pid.isValid() ? pid.value() : 0;
}

// Prints the file with quillset --print through a host it starts afresh, so that the host's
// peak is this run's: false with the reason where it failed.
bool printThroughFreshHost(const QString& path, const QString& folder, QString* why)
{
    if (const qint64 running = hostOnTheBus()) {
        ::kill(static_cast<pid_t>(running), SIGTERM);
        QElapsedTimer waited;
        waited.start();
        while (hostOnTheBus() != 0 && waited.elapsed() < 10000) {
            QThread::msleep(20);
        }
    }
    return quillset::bench::printWithQuillset({path}, QStringLiteral("PDF"), folder, why);
}

// The peak memory of the host on the bus and of its largest renderer, in bytes.
void peaksOfTheHost(double* hostPeak, double* rendererPeak)
{
    const qint64 host = hostOnTheBus();
    *hostPeak = peakMemory(host);
    *rendererPeak = 0;
    for (const qint64 renderer : childrenOf(host)) {
        *rendererPeak = std::max(*rendererPeak, peakMemory(renderer));
    }
}

// The whole path a user's run takes: quillset --print, a host it starts, a renderer that reads
// the file and draws the layout, the page written to the PDF printer's folder. Besides the time,
// the peak memory of the host and of its largest renderer, against the file's size; with a
// small drawing, the host's peak should be the same.
void printThroughHost(benchmark::State& state, const QString& path)
{
    QTemporaryDir out;
    QString why;
    double hostPeak = 0, rendererPeak = 0;
    for (auto _ : state) {
        if (!printThroughFreshHost(path, out.path(), &why)) {
            state.SkipWithError(why.toUtf8().constData());
            return;
        }
        state.PauseTiming();
        peaksOfTheHost(&hostPeak, &rendererPeak);
        state.ResumeTiming();
    }
    const double fileBytes = static_cast<double>(QFileInfo(path).size());
    state.counters["file_MB"] = fileBytes / 1e6;
    state.counters["host_peak_MB"] = hostPeak / 1e6;
    state.counters["renderer_peak_MB"] = rendererPeak / 1e6;
    state.counters["renderer_per_file"] = rendererPeak / fileBytes;
}

void BM_DxfPrintThroughHost(benchmark::State& state)
{
    printThroughHost(state, drawingPath());
}
BENCHMARK(BM_DxfPrintThroughHost)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_DxfPrintThroughHostSmall(benchmark::State& state)
{
    printThroughHost(state, scalingDrawingPath(10000));
}
BENCHMARK(BM_DxfPrintThroughHostSmall)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The peer: LibreCAD's console converter on the same file, once; it takes seconds.
void BM_LibreCadDxf2Pdf(benchmark::State& state)
{
    QTemporaryDir dir;
    runLibreCadConverter(
        state, {QStringLiteral("-o"), dir.filePath(QStringLiteral("peer.pdf")), drawingPath()});
}
BENCHMARK(BM_LibreCadDxf2Pdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter({{"BM_DxfOpen", "BM_DxfSplitPairs", 3.0},
                            {"BM_BarePathStream", "BM_BareCairoPaths", 1.0},
                            {"BM_DxfPrintLayout", "BM_BareCairoPaths", 1.5},
                            {"BM_DxfPrintLayoutThroughRenderer", "BM_DxfPrintLayout", 1.1},
                            {"BM_DxfEndToEnd", "BM_LibreCadDxf2Pdf", 0.05},
                            {"BM_DxfPrintThroughHost", "BM_LibreCadDxf2Pdf", 0.06}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
