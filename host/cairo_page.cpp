// SPDX-License-Identifier: Apache-2.0
#include "cairo_page.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <cmath>
#include <memory>

namespace orvanta {
namespace {

// Cairo's stream callback: each chunk of PDF output is appended to the QByteArray passed as
// closure, so the whole document collects in memory.
cairo_status_t appendTo(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<QByteArray*>(closure)->append(reinterpret_cast<const char*>(data),
                                              static_cast<qsizetype>(length));
    return CAIRO_STATUS_SUCCESS;
}

// Deleters letting std::unique_ptr release the surface and context on every return path.
struct SurfaceRelease {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextRelease {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};

QString cairoFailure(cairo_status_t status)
{
    return QStringLiteral("the page cannot be drawn: %1")
        .arg(QString::fromUtf8(cairo_status_to_string(status)));
}

}  // namespace

// Converts a line width in paper millimetres into user units under the current transform: the
// width in points is divided by the device length of one user unit, taken with hypot so a quarter
// turn gives the same length; at 2 points per unit, each point of width becomes 0.5 units.
double paperLineWidth(cairo_t* cr, double widthMm)
{
    double dx = 1.0;
    double dy = 0.0;
    cairo_user_to_device_distance(cr, &dx, &dy);
    const double pointsPerUnit = std::hypot(dx, dy);
    return widthMm * kPointsPerMm / pointsPerUnit;
}

bool writeCairoPage(const PageFrame& frame, const QSizeF& sheetMm, const SheetDrawing& draw,
                    QByteArray* pdf, QString* why)
{
    QByteArray bytes;
    const std::unique_ptr<cairo_surface_t, SurfaceRelease> surface(
        cairo_pdf_surface_create_for_stream(appendTo, &bytes, frame.pagePt.width(),
                                            frame.pagePt.height()));
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE,
                                   frame.title.toUtf8().constData());
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "orvanta-host");
    bool drawn = true;
    {
        // The context lives in this block so it is destroyed before the surface is finished below.
        const std::unique_ptr<cairo_t, ContextRelease> cr(cairo_create(surface.get()));
        const QRectF& clip = frame.printablePt;
        cairo_rectangle(cr.get(), clip.x(), clip.y(), clip.width(), clip.height());
        cairo_clip(cr.get());
        const SheetPlacement& placement = frame.placement;
        cairo_translate(cr.get(), placement.origin.x(), placement.origin.y());
        // Rotating by −90° sends the sheet's x axis up the page, so the sheet is first shifted
        // down by its width in page units to stay on the page.
        if (placement.quarterTurn) {
            cairo_translate(cr.get(), 0, sheetMm.width() * placement.unitsPerSheetMm);
            cairo_rotate(cr.get(), -M_PI / 2);
        }
        cairo_scale(cr.get(), placement.unitsPerSheetMm, placement.unitsPerSheetMm);
        drawn = draw(cr.get(), why);
        cairo_show_page(cr.get());
        // Cairo's status replaces why only when draw succeeded, so draw's own reason is kept.
        if (drawn && cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) {
            *why = cairoFailure(cairo_status(cr.get()));
            drawn = false;
        }
    }
    // Finishing pushes the rest of the PDF through appendTo; only then does the surface status
    // cover the whole file, and pdf is assigned only on success.
    cairo_surface_finish(surface.get());
    if (drawn && cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        *why = cairoFailure(cairo_surface_status(surface.get()));
        drawn = false;
    }
    if (drawn) {
        *pdf = std::move(bytes);
    }
    return drawn;
}

}  // namespace orvanta
