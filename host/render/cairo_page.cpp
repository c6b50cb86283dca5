// SPDX-License-Identifier: Apache-2.0
#include "cairo_page.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <optional>

#include "render/page_strokes.h"
#include "render/pdf_compression.h"
#include "render/text_painter.h"

namespace orvanta {
namespace {

cairo_status_t appendTo(void* closure, const unsigned char* data, unsigned int length)
{
    // cairo is C: nothing may be thrown through it, so memory that runs out is its error code.
    try {
        static_cast<QByteArray*>(closure)->append(reinterpret_cast<const char*>(data),
                                                  static_cast<qsizetype>(length));
    } catch (const std::bad_alloc&) {
        return CAIRO_STATUS_NO_MEMORY;
    }
    return CAIRO_STATUS_SUCCESS;
}

// Address space held for a page that draws much (see writeCairoPage).
constexpr qsizetype kReservedPageBytes = qsizetype(64) << 20;

struct SurfaceRelease {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextRelease {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};

}  // namespace

QString cairoFailure(int status)
{
    // Out of memory is the renderer's state, not the page's: it goes up as the allocation
    // failure it is, so that the renderer is replaced rather than trusted with another page.
    if (status == CAIRO_STATUS_NO_MEMORY) {
        throw std::bad_alloc();
    }
    return QStringLiteral("the page cannot be drawn: %1")
        .arg(QString::fromUtf8(cairo_status_to_string(static_cast<cairo_status_t>(status))));
}

double paperLineWidthPt(double widthMm)
{
    // A width of nothing is the thinnest line a plotter draws, as CAD programs plot it; cairo
    // would draw no line at all.
    constexpr double kHairlineMm = 0.05;
    return std::max(widthMm, kHairlineMm) * kPointsPerMm;
}

double paperLineWidth(cairo_t* cr, double widthMm)
{
    double dx = 1.0;
    double dy = 0.0;
    cairo_user_to_device_distance(cr, &dx, &dy);
    const double pointsPerUnit = std::hypot(dx, dy);
    return paperLineWidthPt(widthMm) / pointsPerUnit;
}

namespace {

// Draws the sheet where the frame places it on a surface of any kind, without ending the page.
bool drawPlaced(cairo_surface_t* surface, const PageFrame& frame, const QSizeF& sheetMm,
                const SheetDrawing& draw, QString* why)
{
    const std::unique_ptr<cairo_t, ContextRelease> cr(cairo_create(surface));
    const QRectF& clip = frame.printablePt;
    cairo_rectangle(cr.get(), clip.x(), clip.y(), clip.width(), clip.height());
    cairo_clip(cr.get());
    const SheetPlacement& placement = frame.placement;
    cairo_translate(cr.get(), placement.origin.x(), placement.origin.y());
    if (placement.quarterTurn) {
        cairo_translate(cr.get(), 0, sheetMm.width() * placement.unitsPerSheetMm);
        cairo_rotate(cr.get(), -M_PI / 2);
    }
    cairo_scale(cr.get(), placement.unitsPerSheetMm, placement.unitsPerSheetMm);
    bool drawn = draw(cr.get(), why);
    if (drawn && cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) {
        *why = cairoFailure(cairo_status(cr.get()));
        drawn = false;
    }
    return drawn;
}

}  // namespace

bool drawCairoPage(cairo_surface_t* surface, const PageFrame& frame, const QSizeF& sheetMm,
                   const SheetDrawing& draw, QString* why)
{
    cairo_pdf_surface_set_size(surface, frame.pagePt.width(), frame.pagePt.height());
    const bool drawn = drawPlaced(surface, frame, sheetMm, draw, why);
    const std::unique_ptr<cairo_t, ContextRelease> cr(cairo_create(surface));
    if (drawn && !frame.stamp.isEmpty()) {
        // Over the sheet, black, within what the printer reaches.
        cairo_set_source_rgb(cr.get(), 0, 0, 0);
        TextPainter(cr.get()).draw(frame.printablePt.left() + kStampInsetPt,
                                   frame.printablePt.bottom() - kStampInsetPt, frame.stamp,
                                   kStampSizePt);
    }
    cairo_show_page(cr.get());
    return drawn;
}

bool writeCairoPage(const PageFrame& frame, const QSizeF& sheetMm, const SheetDrawing& draw,
                    QByteArray* pdf, QString* why, PageStreams streams)
{
    QByteArray bytes;
    std::optional<UncompressedCairoStreams> uncompressed;
    if (streams == PageStreams::CompressedAfter) {
        uncompressed.emplace();
        // A page that draws much grows by tens of megabytes in small pieces: room reserved at
        // once spares copying it each time it outgrows its block, and costs no memory where the
        // page does not fill it, as untouched pages of a mapping are never made resident.
        bytes.reserve(kReservedPageBytes);
    }
    const std::unique_ptr<cairo_surface_t, SurfaceRelease> surface(
        cairo_pdf_surface_create_for_stream(appendTo, &bytes, frame.pagePt.width(),
                                            frame.pagePt.height()));
    uncompressed.reset();
    std::optional<PageStrokes> strokes;
    if (streams == PageStreams::CompressedAfter) {
        const QRectF& printable = frame.printablePt;
        strokes.emplace(
            frame.pagePt.width(), frame.pagePt.height(),
            DeviceBox{printable.left(), printable.top(), printable.right(), printable.bottom()});
        strokes->attachTo(surface.get());
    }
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE,
                                   frame.title.toUtf8().constData());
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "orvanta-host");
    bool drawn = drawCairoPage(surface.get(), frame, sheetMm, draw, why);
    cairo_surface_finish(surface.get());
    if (drawn && cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        *why = cairoFailure(cairo_surface_status(surface.get()));
        drawn = false;
    }
    if (drawn && streams == PageStreams::CompressedAfter) {
        std::optional<QByteArray> compressed = compressStreams(bytes, strokes->finish());
        if (!compressed) {
            *why = QStringLiteral("the page cannot be drawn: its PDF could not be compressed");
            return false;
        }
        bytes = std::move(*compressed);
    }
    if (drawn) {
        *pdf = std::move(bytes);
    }
    return drawn;
}

}  // namespace orvanta
