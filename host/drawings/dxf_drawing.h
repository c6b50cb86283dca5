// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QString>

#include "drawings/drawing.h"

namespace orvanta {

// A DXF drawing. This first reading prints model space as one sheet, "Model", as large as the
// drawing's limits when they hold what prints, else the extents of what prints, in drawing units
// turned into millimetres by $INSUNITS (unitless counts as millimetres).
DrawingLoad loadDxfDrawing(const QByteArray& bytes);

}  // namespace orvanta
