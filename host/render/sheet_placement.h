// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace orvanta {

// The largest scale, in page millimetres per sheet millimetre, at which a sheet is drawn, fitted
// or not: far beyond any plot scale, and small enough that every coordinate stays finite.
inline constexpr double kMaxDrawingScale = 10000.0;
// The smallest a sheet may print: below a tenth of a millimetre on paper there is nothing to see.
inline constexpr double kMinDrawnSheetMm = 0.1;

// Where a sheet lands in a target rectangle of page units.
struct SheetPlacement {
    QPointF origin;          // the top-left corner of the drawn sheet, in page units
    double unitsPerSheetMm;  // page units per sheet millimetre
    // Turned a quarter turn anticlockwise: the sheet's top edge runs up the page's left side.
    bool quarterTurn = false;
};

// Places the sheet centred in target, whose units are unitsPerMm to the millimetre. scale is page
// millimetres per sheet millimetre; 0 fits the sheet to the target, turned a quarter turn when
// its orientation differs from the target's and it then prints larger, as print dialogs do.
// Nullopt with the reason when the sheet cannot be drawn at that scale: too large, or so small
// that it would print under a tenth of a millimetre.
std::optional<SheetPlacement> placeSheet(const QRectF& target, double unitsPerMm,
                                         const QSizeF& sheetMm, double scale, QString* why);

}  // namespace orvanta
