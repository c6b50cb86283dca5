// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>

#include "render/page_frame.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace orvanta {

// Draws a sheet in its own millimetres onto a cairo context; false with the reason when it
// cannot be drawn.
using SheetDrawing = std::function<bool(cairo_t* cr, QString* why)>;

// Draws one page onto a cairo PDF surface, which may hold pages already: the page of the frame,
// clipped to its printable part, with the sheet's millimetres placed, scaled and turned where the
// frame puts them, and draw called to draw the sheet of sheetMm there. Text drawn through pango
// stays text. False with the reason when drawing or cairo fails.
bool drawCairoPage(cairo_surface_t* surface, const PageFrame& frame, const QSizeF& sheetMm,
                   const SheetDrawing& draw, QString* why);

// How a page is written: by cairo alone, compressed as cairo writes it; or, for pages that draw
// much, with its plain strokes written beside cairo (page_strokes.h) and every stream
// compressed by libdeflate once cairo is done (pdf_compression.h).
enum class PageStreams { CompressedByCairo, CompressedAfter };

// Writes a one-page PDF with cairo, drawn as drawCairoPage draws it, titled by the frame.
bool writeCairoPage(const PageFrame& frame, const QSizeF& sheetMm, const SheetDrawing& draw,
                    QByteArray* pdf, QString* why,
                    PageStreams streams = PageStreams::CompressedByCairo);

// The width, in the context's current units, of a line that prints widthMm wide on paper; no
// less than a hairline.
double paperLineWidth(cairo_t* cr, double widthMm);
// The same in points on the page.
double paperLineWidthPt(double widthMm);

// Why cairo failed, in words for a refused page; a failure for want of memory is thrown as
// std::bad_alloc instead.
QString cairoFailure(int status);

}  // namespace orvanta
