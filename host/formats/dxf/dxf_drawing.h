// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>

#include "formats/drawing_file.h"
#include "model/drawing.h"

namespace orvanta {

// A DXF drawing: every paper-space layout that holds more than its overall viewport is a sheet,
// in tab order, as large as its page setup's paper (turned by its plot rotation) or else its
// limits; the layout active when the file was saved is the current sheet. A file without such
// a layout has one sheet, "Model": the drawing's limits when they hold what prints, else the
// extents of what prints, in drawing units turned into millimetres as modelMillimetresPerUnit
// decides. The pictures its images show are read from the folder of drawingPath or below, where
// it is given.
DrawingLoad loadDxfDrawing(const QByteArray& bytes, const QString& drawingPath = {},
                           UnnamedUnits units = UnnamedUnits::ByDrawing);

// ASCII DXF (comments, then group code 0 and SECTION) or binary DXF (its sentinel).
extern const DrawingFormat kDxfFormat;

}  // namespace orvanta
