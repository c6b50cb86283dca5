#pragma once

#include <QRectF>
#include <QString>

#include "drawing.h"

class QPainter;

namespace orvanta {

// Draws a sheet (its frame, a title block and its items) into target, a rectangle in the
// painter's device pixels. scale is page millimetres per sheet millimetre; 0 fits the sheet to
// the target. The drawing is centred in the target either way.
void paintSheet(QPainter& painter, const QRectF& target, double dotsPerMm, const Sheet& sheet,
                const QString& documentTitle, double scale);

}  // namespace orvanta
