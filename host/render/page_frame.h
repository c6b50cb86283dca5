// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>

#include "render/sheet_placement.h"

namespace orvanta {

// One printed page, in PDF points with y growing downwards from the top-left corner: the page,
// the part of it a printer reaches, where the sheet goes on it, and the title the file carries.
struct PageFrame {
    QSizeF pagePt;
    QRectF printablePt;
    SheetPlacement placement;
    QString title;
    double outsideShare = 0.0;  // how much of the sheet's area lies off the page, 0 to 1
    // A line the page carries small in its printable area's lower left corner, over the sheet
    // (a plot stamp: file, sheet, date); empty for none.
    QString stamp;
};

// The size of a plot stamp's letters, in points, and how far from the printable area's edges
// its line starts.
inline constexpr double kStampSizePt = 5.0;
inline constexpr double kStampInsetPt = 3.0;

inline constexpr double kPointsPerMm = 72.0 / 25.4;

}  // namespace orvanta
