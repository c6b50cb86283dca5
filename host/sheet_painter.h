// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

#include "drawing.h"

class QPainter;

namespace orvanta {

// The largest scale, in page millimetres per sheet millimetre, at which a sheet is drawn, fitted
// or not: far beyond any plot scale, and small enough that every coordinate stays finite.
inline constexpr double kMaxDrawingScale = 10000.0;

// Where a sheet lands in a target rectangle of device pixels.
struct SheetPlacement {
    QPointF origin;           // the top-left corner of the drawn sheet, in device pixels
    double pixelsPerSheetMm;  // device pixels per sheet millimetre
    // Turned a quarter turn anticlockwise: the sheet's top edge runs up the page's left side.
    bool quarterTurn = false;
};

// Places the sheet centred in target. scale is page millimetres per sheet millimetre; 0 fits the
// sheet to the target, turned a quarter turn when its orientation differs from the target's and
// it then prints larger, as print dialogs do. Nullopt with the reason when the sheet cannot be
// drawn at that scale.
std::optional<SheetPlacement> placeSheet(const QRectF& target, double dotsPerMm,
                                         const QSizeF& sheetMm, double scale, QString* why);

// Draws a sheet where placement puts it, clipped to target: the host's own sheet with its frame,
// a title block and its items, an imported sheet as its artwork alone. False, with the reason,
// when imported artwork cannot be drawn.
bool paintSheet(QPainter& painter, const QRectF& target, const SheetPlacement& placement,
                double dotsPerMm, const Sheet& sheet, const QString& documentTitle, QString* why);

}  // namespace orvanta
