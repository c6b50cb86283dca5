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
//   DxfEndToEnd      opening and printing, beside LibreCAD's console converter
//                    (`librecad dxf2pdf`, printing model space) when it is installed
//                    (scripts/install-deps.sh peers)
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cairo-pdf.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "destinations/print_service.h"
#include "formats/format_registry.h"
#include "in_process_printing.h"
#include "librecad_peer.h"
#include "model/drawing.h"
#include "ratio_reporter.h"

namespace {

using quillset::bench::runLibreCadConverter;

constexpr int kEntities = 200000;
constexpr int kColumns = 500;
constexpr double kCell = 4;  // drawing units a column or row
// The layout: ANSI D paper, landscape, and a viewport over all of model space.
constexpr double kPaperWidth = 863.6, kPaperHeight = 558.8;

enum class Kind { Line, Arc, Polyline, Text };

// One entity in eight is a text, so that the layout's words stay within what a page may
// hold (200,000 characters); the rest are lines, arcs and polylines in turn.
Kind kindOf(int i)
{
    return i % 8 == 3 ? Kind::Text : static_cast<Kind>(i % 8 % 3);
}

QPointF cellOf(int i)
{
    return {(i % kColumns) * kCell, (i / kColumns) * kCell};
}

double modelWidth()
{
    return kColumns * kCell;
}

double modelHeight()
{
    return std::ceil(double(kEntities) / kColumns) * kCell;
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
QByteArray generatedDrawing()
{
    QByteArray dxf;
    dxf.reserve(40 << 20);
    dxf += pair(0, "SECTION") + pair(2, "HEADER") + pair(9, "$ACADVER") + pair(1, "AC1027") +
           pair(9, "$INSUNITS") + pair(70, "4") + pair(0, "ENDSEC");
    dxf += pair(0, "SECTION") + pair(2, "TABLES") + pair(0, "TABLE") + pair(2, "BLOCK_RECORD");
    dxf += pair(0, "BLOCK_RECORD") + pair(5, "1F") + pair(2, "*Model_Space");
    dxf += pair(0, "BLOCK_RECORD") + pair(5, "20") + pair(2, "*Paper_Space");
    dxf += pair(0, "ENDTAB") + pair(0, "TABLE") + pair(2, "LAYER");
    dxf += pair(0, "LAYER") + pair(2, "WALLS") + pair(70, "0") + pair(62, "7");
    dxf += pair(0, "ENDTAB") + pair(0, "ENDSEC");
    dxf += pair(0, "SECTION") + pair(2, "ENTITIES");
    for (int i = 0; i < kEntities; ++i) {
        const QPointF at = cellOf(i);
        switch (kindOf(i)) {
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
    const double scale = (kPaperHeight - 40) / modelHeight();
    const auto viewport = [&](int id, double width, double height, double viewHeight) {
        return pair(0, "VIEWPORT") + pair(67, "1") + pair(8, "0") +
               pair(10, number(kPaperWidth / 2)) + pair(20, number(kPaperHeight / 2)) +
               pair(40, number(width)) + pair(41, number(height)) + pair(68, "1") +
               pair(69, QByteArray::number(id)) + pair(12, number(modelWidth() / 2)) +
               pair(22, number(modelHeight() / 2)) + pair(45, number(viewHeight));
    };
    dxf += viewport(1, kPaperWidth, kPaperHeight, kPaperHeight);
    dxf += viewport(2, modelWidth() * scale, modelHeight() * scale, modelHeight());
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
                            {"BM_DxfPrintLayout", "BM_BareCairoPaths", 1.5},
                            {"BM_DxfPrintLayoutThroughRenderer", "BM_DxfPrintLayout", 1.1},
                            {"BM_DxfEndToEnd", "BM_LibreCadDxf2Pdf", 0.05}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
